/*
 * Turns a left click or an activation key on a segment's title row into a call to
 * SegmentView::Toggle. Both input handlers consult m_clickable, which SetClickable changes
 * together with the arrow's opacity, so look and behaviour stay in step. The arrow label starts
 * without a picture; the segment sets one through arrow() whenever its expanded state is set.
 */
#include "course/SegmentHead.h"

#include "course/SegmentView.h"
#include "widgets/AccessibleControl.h"
#include "widgets/ToolTipText.h"

#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>

SegmentHead::SegmentHead(SegmentView* segment, const QString& name, const QFont& font, QWidget* parent)
    : QWidget(parent), m_segment(segment) {
    setObjectName(QStringLiteral("head"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    AccessibleControl::Mark(this);
    setAccessibleName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(15, 15, 15, 0);
    layout->setSpacing(0);
    // The label gets a copy cut at 2300 pixels, while the tooltip and the accessible name keep the
    // full name.
    m_name = new QLabel(QFontMetrics(font).elidedText(name, Qt::ElideRight, 2300), this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setTextFormat(Qt::PlainText); // names from the server are text, never markup
    m_name->setToolTip(ToolTipText::Plain(name));
    m_arrow = new QLabel(this);
    m_effect = new QGraphicsOpacityEffect(m_arrow);
    m_effect->setOpacity(1);
    m_arrow->setGraphicsEffect(m_effect);
    layout->addWidget(m_name);
    layout->addStretch();
    layout->addWidget(m_arrow);
}

void SegmentHead::SetClickable(bool on) {
    m_clickable = on;
    // Just under 1: an effect at full opacity would be dropped from painting
    // and the arrow would lose its smooth scaling.
    m_effect->setOpacity(on ? 0.999 : 0.3);
}

void SegmentHead::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && m_clickable) {
        m_segment->Toggle();
        e->accept();
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

void SegmentHead::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    // Enter on the number pad carries KeypadModifier, so that bit is masked out first. Ctrl+Return
    // still fails the test and goes to the base class.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
        (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Auto-repeat is ignored so that a held key toggles once. The key is accepted even when
        // nothing toggles, which keeps it from travelling on to the parent widget.
        if (m_clickable && !e->isAutoRepeat()) m_segment->Toggle();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}
