#include "course/QuestionView.h"

#include "model/CourseModel.h"
#include "course/FittedPicture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QTextDocument>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QVBoxLayout>

namespace {
// Question and option texts are the publisher's plain text, shown as written,
// each read in the direction of its own first strong letter (the page's
// direction when it has none), so an English question reads "1. ..." in a
// right-to-left interface and a Persian one "1. ..." from the right in a
// left-to-right one.
QLabel* TextLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    const bool rtl = CourseModel::RightToLeft(text, parent->isRightToLeft());
    label->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    return label;
}

// "desc" may be an HTML fragment (as the course data describes it) or plain
// text: markup is read for its text, anything else stands as written.
QString QuestionText(const QString& desc) {
    return Qt::mightBeRichText(desc) ? CourseModel::PlainText(desc).simplified() : desc;
}
} // namespace

std::array<int, QuestionView::kPlaces> QuestionView::Shuffle(QRandomGenerator& rng) {
    std::array<int, kPlaces> p{{0, 1, 2, 3}};
    for (int i = kPlaces - 1; i > 0; --i) {
        const int j = int(rng.bounded(quint32(i + 1)));
        std::swap(p[size_t(i)], p[size_t(j)]);
    }
    return p;
}

QuestionView::QuestionView(int number, const QJsonObject& question, const QString& pictureFolder, QWidget* parent,
                     QRandomGenerator* rng)
    : QWidget(parent) {
    setObjectName(QStringLiteral("question"));
    m_id = CourseModel::ItemId(question);
    m_group = new QButtonGroup(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 20, 0, 20);
    layout->setSpacing(15);

    const QString desc = QuestionText(question.value(QStringLiteral("desc")).toString());
    // The number is no strong letter: the line takes the question's direction.
    auto* text = TextLabel(QString::number(number) + QStringLiteral(". ") + desc, this);
    m_text = text;
    setAccessibleName(text->text());
    layout->addWidget(text);

    if (question.contains(QStringLiteral("img"))) {
        const QString name = question.value(QStringLiteral("img")).toString();
        // A name that would leave the data folder loads nothing.
        const QString path =
            CourseModel::IsSafeImageName(name) ? QDir(pictureFolder).filePath(name) : QString();
        m_image = new FittedPicture(path, this);
        m_image->setObjectName(QStringLiteral("image"));
        layout->addWidget(m_image, 0, Qt::AlignHCenter);
    }

    auto* answers = new QWidget(this);
    answers->setObjectName(QStringLiteral("answers"));
    auto* grid = new QGridLayout(answers);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(answers);

    m_places = Shuffle(rng ? *rng : *QRandomGenerator::global());
    const QJsonArray opts = question.value(QStringLiteral("opts")).toArray();
    const int count = std::min(int(opts.size()), int(kPlaces));
    // The rows are made place by place: the focus chain, and so Tab and a
    // screen reader, take them in the order they stand on the page (row by
    // row, each in the reading direction), not in the data's order, whose
    // first option is the correct one.
    std::array<int, kPlaces> optionAt{{-1, -1, -1, -1}};
    for (int k = 0; k < count; ++k)
        optionAt[size_t(m_places[size_t(k)])] = k;
    for (int p = 0; p < kPlaces; ++p) {
        const int k = optionAt[size_t(p)];
        if (k < 0) continue;
        auto* row = new QWidget(answers);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        auto* radio = new QRadioButton(row);
        radio->setFixedWidth(20);
        // The keyboard's ring goes round the whole option, text and all.
        radio->setProperty("focusRingParent", true);
        m_group->addButton(radio, k);
        h->addWidget(radio);
        auto* label = TextLabel(opts.at(k).toString(), row);
        radio->setAccessibleName(label->text());
        if (k == 0) label->setObjectName(QStringLiteral("answer"));
        // A click on the text chooses the option, as one on its button does.
        label->installEventFilter(this);
        m_labels.insert(label, radio);
        h->addWidget(label, 1);
        // The radio button stands where its option's text begins.
        row->setLayoutDirection(label->layoutDirection());
        grid->addWidget(row, p / 2, p % 2);
    }
}

int QuestionView::chosen() const {
    return m_group->checkedId();
}

void QuestionView::Clear() {
    QAbstractButton* checked = m_group->checkedButton();
    if (!checked) return;
    m_group->setExclusive(false);
    checked->setChecked(false);
    m_group->setExclusive(true);
}

bool QuestionView::eventFilter(QObject* watched, QEvent* e) {
    auto* label = qobject_cast<QLabel*>(watched);
    QRadioButton* radio = label ? m_labels.value(label) : nullptr;
    if (!radio) return QWidget::eventFilter(watched, e);
    if (e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        m_pressed = me->button() == Qt::LeftButton ? label : nullptr;
        m_pressedAt = me->globalPos();
    } else if (e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        // A press and release in place: a drag is the page's kinetic scroll.
        const bool still =
            (me->globalPos() - m_pressedAt).manhattanLength() < QApplication::startDragDistance();
        if (me->button() == Qt::LeftButton && m_pressed == label && still &&
            label->rect().contains(me->pos()))
            radio->click();
        m_pressed = nullptr;
    }
    return false;
}
