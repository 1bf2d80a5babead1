#pragma once
#include <QObject>

class QWidget;

// Lets the mouse wheel change a control (a drop-down, a slider) only while
// that control has the keyboard focus. Otherwise the wheel passes on to the
// widgets under it, so a page scrolls when the pointer happens to cross one of
// its controls instead of changing a setting the user never looked at. The
// control takes the focus by a click or by Tab, never by the wheel.
class WheelFilter : public QObject {
    Q_OBJECT
public:
    // Installs one shared filter on control, which from then on takes the
    // focus by a click or by Tab and never by the wheel.
    static void Install(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    using QObject::QObject;
};
