#include "course/ContentRow.h"

#include "course/DescriptionLabel.h"
#include "course/ExamRow.h"
#include "course/SegmentHead.h"
#include "course/SegmentView.h"
#include "course/PanelHost.h"
#include "store/BrandConfig.h"
#include "store/Settings.h"
#include "widgets/AccessibleControl.h"
#include "widgets/ToolTipText.h"

#include <QDir>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {
bool Ltr() {
    const Settings* s = Settings::instance();
    return !s || s->ltr;
}

QString Mark() {
    return Ltr() ? QStringLiteral("\u200E") : QStringLiteral("\u200F");
}

bool deferBuild = false; // GUI thread only
} // namespace

void ContentRow::SetDeferBuild(bool on) {
    deferBuild = on;
}

ContentRow::ContentRow(PanelHost* win, const CourseRow& row, SegmentView* segment, ExamRow* gate, QWidget* parent)
    : SearchIndex(parent), m_win(win), m_row(row), m_segment(segment), m_gate(gate) {
    // Tab reaches the row; a click opens it without taking the keyboard from
    // the window, whose keys drive the player.
    setFocusPolicy(Qt::TabFocus);
    AccessibleControl::Mark(this);
    setAccessibleName(QString::number(m_row.number) + QStringLiteral(". ") + m_row.name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 6, 15, 6);
    layout->setSpacing(0);

    // Rows inside a segment get their labels when the segment first opens:
    // a collapsed course of thousands of rows then builds and polishes only
    // its segment heads.
    if (!segment && !deferBuild) Build();
}

QString ContentRow::KindText() const {
    const QString& type = m_row.type;
    if (type == QLatin1String("vid")) return tr("Video");
    if (type == QLatin1String("aud")) return tr("Audio");
    if (type == QLatin1String("txt")) return tr("Text Page");
    if (type == QLatin1String("dls")) return tr("File Page");
    if (type == QLatin1String("exm")) return tr("Exam");
    return QString();
}

QString ContentRow::AccessibleDescription() const {
    QStringList parts;
    const QString kind = KindText();
    if (!kind.isEmpty()) parts << kind;
    if (m_row.duration != 0) parts << CourseModel::DurationText(m_row.duration);
    if (m_gate && !m_gate->passed()) parts << tr("Locked");
    if (m_row.kind == CourseRow::Exam && m_row.passed) parts << tr("Passed");
    return parts.join(QStringLiteral(", "));
}

QString ContentRow::NameText() const {
    return Mark() + QFontMetrics(m_win->LargeFont())
                        .elidedText(QString::number(m_row.number) + QStringLiteral(". ") + m_row.name,
                                    Qt::ElideRight, 2300);
}

void ContentRow::SetPlaceholder(const QSize& hint, const QSize& minimum) {
    m_hint = hint;
    m_minimum = minimum;
    updateGeometry();
}

QSize ContentRow::sizeHint() const {
    return !m_built && m_hint.isValid() ? m_hint : SearchIndex::sizeHint();
}

QSize ContentRow::minimumSizeHint() const {
    return !m_built && m_minimum.isValid() ? m_minimum : SearchIndex::minimumSizeHint();
}

void ContentRow::paintEvent(QPaintEvent* e) {
    // A row the page has not built yet came into view some other way than by
    // scrolling: build it on the next turn of the event loop, not while painting.
    if (!m_built && !m_buildQueued) {
        m_buildQueued = true;
        QTimer::singleShot(0, this, &ContentRow::Build);
    }
    SearchIndex::paintEvent(e);
}

void ContentRow::Build() {
    if (m_built) return;
    m_built = true;
    const CourseRow& row = m_row;
    auto* header = new QWidget(this);
    header->setCursor(Qt::PointingHandCursor);
    auto* headLayout = new QHBoxLayout(header);
    headLayout->setContentsMargins(0, 0, 0, 0);
    headLayout->setSpacing(0);
    m_name = new QLabel(header);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setTextFormat(Qt::PlainText); // names from the server are text, never markup
    m_name->setText(NameText());
    m_name->setToolTip(ToolTipText::Plain(row.name));
    headLayout->addWidget(m_name);
    headLayout->addStretch();
    if (row.duration != 0) {
        m_time = new QLabel(CourseModel::DurationText(row.duration), header);
        m_time->setObjectName(QStringLiteral("time"));
        m_time->setContentsMargins(4, 3, 4, 0);
        headLayout->addWidget(m_time);
    }
    m_icon = new QLabel(header);
    m_icon->setPixmap(m_win->Icon(row.type));
    headLayout->addWidget(m_icon);
    layout()->addWidget(header);
    header->show();
    updateGeometry();
}

void ContentRow::MakeDescription() {
    // Made on the first selection: most rows are never selected, and a rich
    // text label per row would be most of the cost of building a long list.
    m_descChecked = true;
    if (!CourseModel::HasDescription(m_row.desc)) return;
    m_desc = new DescriptionLabel(this);
    m_desc->setObjectName(QStringLiteral("desc"));
    m_desc->SetFolder(QDir(m_row.folder).filePath(QStringLiteral("data")));
    m_desc->SetHtml(
        QStringLiteral("<style>a {color: %1}</style><div style='line-height: 1.1;'>")
            .arg(QString::fromLatin1(BrandConfig::palette::link)) +
        CourseModel::MarkDescription(m_row.desc, CourseModel::DescriptionMark(m_row.desc, Ltr())) +
        QStringLiteral("</div>"));
    m_desc->setContentsMargins(0, 5, 0, 0);
    m_desc->setWordWrap(true);
    m_desc->setOpenExternalLinks(true);
    m_desc->Realize();
    m_desc->hide();
    layout()->addWidget(m_desc);
}

QString ContentRow::SelectedStyle() {
    return QStringLiteral(
               "ContentRow {background: %1} #name {font-weight: bold} #desc, #time, #name {color: %2}")
        .arg(QString::fromLatin1(BrandConfig::palette::rowActive),
             QString::fromLatin1(BrandConfig::palette::rowActiveText));
}

bool ContentRow::Search(const QString& text) {
    const bool shown = text.isEmpty() || m_row.nameKey.contains(text) || m_row.descKey.contains(text);
    setVisible(shown);
    return shown;
}

QLabel* ContentRow::nameLabel() {
    Build();
    return m_name;
}

QLabel* ContentRow::timeLabel() {
    Build();
    return m_time;
}

QLabel* ContentRow::iconLabel() {
    Build();
    return m_icon;
}

void ContentRow::SetSelected(bool on) {
    Build();
    m_selected = on;
    setStyleSheet(on ? SelectedStyle() : QString());
    if (on && !m_descChecked) MakeDescription();
    if (m_desc) m_desc->setVisible(on);
    if (!m_segment) return;
    m_segment->head()->SetClickable(!on);
    if (on) m_segment->SetExpanded(true);
}

void ContentRow::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        m_win->OpenRow(this);
        e->accept();
        return;
    }
    SearchIndex::mouseReleaseEvent(e);
}

void ContentRow::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        if (!m_selected) m_win->OpenRow(this);
        e->accept();
        return;
    }
    // Space opens a row; on the row already open it is the player's Space
    // (play and pause), which the window takes.
    if (plain && key == Qt::Key_Space && !m_selected) {
        m_win->OpenRow(this);
        e->accept();
        return;
    }
    SearchIndex::keyPressEvent(e);
}
