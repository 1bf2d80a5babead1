#include "widgets/PanelPage.h"

#include "widgets/IconButton.h"
#include "store/Settings.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScroller>
#include <QScrollerProperties>
#include <QVBoxLayout>

namespace {
bool Ltr() {
    const Settings* s = Settings::instance();
    return s ? s->ltr : true;
}
} // namespace

PanelPage::PanelPage(QWidget* parent) : QWidget(parent) {
    hide();
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);

    auto* head = new QFrame(this);
    head->setObjectName(QStringLiteral("SHead"));
    m_headLayout = new QVBoxLayout(head);
    m_headLayout->setContentsMargins(10, 14, 10, 16);

    m_row = new QWidget(head);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    m_back =
        new IconButton(Ltr() ? QStringLiteral("a1l") : QStringLiteral("a1r"), tr("Back to Courses"), 18, 30);
    m_title = new QLabel(m_row);
    m_title->setContentsMargins(0, 0, 0, 0);
    m_title->setTextFormat(Qt::PlainText); // a course title comes from the server
    m_rowLayout->addWidget(m_back);
    m_rowLayout->addSpacing(3);
    m_rowLayout->addWidget(m_title);
    m_rowLayout->addStretch();
    m_headLayout->addWidget(m_row);

    m_scroll = new QScrollArea(this);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidgetResizable(true);
    QScroller::grabGesture(m_scroll->viewport(), QScroller::LeftMouseButtonGesture);
    QScroller* scroller = QScroller::scroller(m_scroll->viewport());
    QScrollerProperties props = scroller->scrollerProperties();
    props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                          QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                          QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    scroller->setScrollerProperties(props);
    // The scroll area keeps one holder for its life; pages swap the content
    // inside it. Taking a widget out of the scroll area would reparent it,
    // and with the application stylesheet that repolishes every row of the
    // old list just before it is deleted.
    auto* holder = new QWidget;
    m_holder = new QVBoxLayout(holder);
    m_holder->setContentsMargins(0, 0, 0, 0);
    m_holder->setSpacing(0);
    m_content = new QWidget(holder);
    m_holder->addWidget(m_content);
    m_scroll->setWidget(holder);

    m_outer->addWidget(head);
    m_outer->addWidget(m_scroll);
}

void PanelPage::SetTitle(const QString& text) {
    m_title->setText(text);
}

QWidget* PanelPage::NewContent() {
    QWidget* old = m_content;
    m_holder->removeWidget(old);
    old->hide();
    old->deleteLater();
    // Made in place and hidden: the rows are created inside it and polished
    // once, when ShowContent shows them all.
    m_content = new QWidget(m_holder->parentWidget());
    m_content->hide();
    m_holder->addWidget(m_content);
    return m_content;
}

void PanelPage::ShowContent() {
    m_content->show();
}
