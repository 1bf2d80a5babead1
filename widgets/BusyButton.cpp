/*
 * Turns mouse and key input into a single Clicked signal that is held back while the button is
 * busy. A press records its place, and the release decides whether the pair was a click; the keys
 * emit at once. The owner switches the busy state with SetBusy, as nothing here sets it on a
 * click.
 */
#include "widgets/BusyButton.h"

#include "widgets/AccessibleControl.h"
#include "widgets/Spinner.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

BusyButton::BusyButton(const QString& caption, QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::TabFocus);
    AccessibleControl::Mark(this, QAccessible::Button);
    setAccessibleName(caption);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 7);
    row->setSpacing(6);
    row->addStretch();
    m_load = new Spinner(12, 2, 0, QColor(QStringLiteral("#FFF")), QColor(), this);
    row->addWidget(m_load);
    m_caption = new QLabel(caption, this);
    row->addWidget(m_caption);
    row->addStretch();
}

void BusyButton::SetBusy(bool busy) {
    m_busy = busy;
    m_load->SetProgress(busy ? 0 : 1);
}

void BusyButton::mousePressEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton) return;
    m_pressed = true;
    // Screen coordinates show real pointer travel even when the button itself moves under the
    // pointer.
    m_pressedAt = e->globalPos();
}

void BusyButton::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton || !m_pressed) return;
    // Cleared before the tests below, so a rejected release also ends the press.
    m_pressed = false;
    const bool still = (e->globalPos() - m_pressedAt).manhattanLength() < QApplication::startDragDistance();
    if (!m_busy && still && rect().contains(e->pos())) Q_EMIT Clicked();
}

void BusyButton::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    // Enter on the numeric keypad carries KeypadModifier, so that one is masked out; any other
    // modifier passes the key on to QWidget.
    if ((key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space) ||
        (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
    // Repeats of a held key are accepted but do not click again.
    if (!m_busy && !e->isAutoRepeat()) Q_EMIT Clicked();
}
