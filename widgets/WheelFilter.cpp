#include "widgets/WheelFilter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

void WheelFilter::Install(QWidget* control) {
    // One filter for the whole program, owned by the application object.
    static WheelFilter* filter = new WheelFilter(QCoreApplication::instance());
    // A click or Tab gives the focus, the wheel does not.
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(filter);
}

bool WheelFilter::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::Wheel) return false;
    auto* control = qobject_cast<QWidget*>(watched);
    if (!control || control->hasFocus()) return false;
    // Handled here, but not accepted: the application hands the wheel on to
    // the control's parents, the page's scroll area among them.
    e->ignore();
    return true;
}
