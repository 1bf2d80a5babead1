/*
 * Lays out a page as a header frame above a vertically scrolling content area. The header holds a
 * row with the back button and title, and derived panes can add to that row, to the header below
 * it or to the outer layout. SetContent swaps the scrolled widget and keeps m_content pointing at
 * the current one.
 */
#include "course/WPane.h"

#include "course/BButton.h"
#include "store/Settings.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScroller>
#include <QScrollerProperties>
#include <QVBoxLayout>

namespace {
// Left-to-right is the default when no Settings instance exists.
bool Ltr() {
    const Settings* s = Settings::instance();
    return s ? s->ltr : true;
}
} // namespace

WPane::WPane(QWidget* parent) : QWidget(parent) {
    // An explicit hide keeps the pane from appearing together with its parent or when it is added
    // to a layout; it needs its own show call.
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
    // The arrow's picture depends on the reading direction and is chosen once, at construction.
    m_back =
        new BButton(Ltr() ? QStringLiteral("a1l") : QStringLiteral("a1r"), tr("Back to Courses"), 18, 30);
    m_title = new QLabel(m_row);
    m_title->setContentsMargins(0, 0, 0, 0);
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
    // The content is stretched to the viewport's width, which matters because the horizontal
    // scroll bar is switched off.
    m_scroll->setWidgetResizable(true);
    // Dragging with the left button scrolls the content; with both overshoot policies off it stops
    // at the edges.
    QScroller::grabGesture(m_scroll->viewport(), QScroller::LeftMouseButtonGesture);
    QScroller* scroller = QScroller::scroller(m_scroll->viewport());
    QScrollerProperties props = scroller->scrollerProperties();
    props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                          QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                          QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    scroller->setScrollerProperties(props);
    m_content = new QWidget;
    m_scroll->setWidget(m_content);

    m_outer->addWidget(head);
    m_outer->addWidget(m_scroll);
}

void WPane::SetTitle(const QString& text) {
    m_title->setText(text);
}

void WPane::SetContent(QWidget* widget) {
    // takeWidget hands ownership back to the caller. Without it, setWidget would delete the old
    // content at once; deleteLater puts that off, so a new page can be set from a signal handler
    // of a widget inside the old one.
    QWidget* old = m_scroll->takeWidget();
    if (old) old->deleteLater();
    m_content = widget;
    m_scroll->setWidget(widget);
}
