#pragma once
#include <QObject>
#include <QPointer>

class QWidget;

// The keyboard user's focus: a ring in the accent colour drawn around the
// widget that has the focus, shown from the moment Tab or Shift+Tab moves the
// focus (and for every focus change after it) until a mouse press, so that a
// mouse user sees no ring around what they clicked.
//
// The ring is a child widget of the focused widget, laid over it and passing
// every mouse event through, so that it moves, scrolls and hides with it.
// A widget with the property "focusRingParent" set has its ring drawn around
// its parent (an exam option's radio button rings the whole option).
//
// Return and Enter activate what has the focus as Space does: a button is
// clicked and a drop-down opens. (Widgets that are not buttons, such as rows,
// take the keys themselves.)
//
// One filter on the application, installed by the main window; GUI thread only.
class FocusRing : public QObject {
    Q_OBJECT
public:
    // Installs the one ring on the application (again: nothing happens).
    static FocusRing* Install();
    // The installed ring, or nullptr.
    static FocusRing* instance();

    // The widget the ring is drawn around while it shows; nullptr when no
    // ring shows.
    QWidget* target() const;
    // The ring itself (object name "focusRing"), or nullptr before the first.
    QWidget* ring() const;

    // Gives the focus, as Tab would (the ring shows), to the first widget
    // inside container that Tab reaches; false when there is none.
    static bool FocusFirstIn(QWidget* container);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    using QObject::QObject;
    void Follow(QWidget* focused);
    void Hide();

    bool m_keyboard = false; // the last input was a key, not a mouse press
    QPointer<QWidget> m_target;
    QPointer<QWidget> m_ring;
};
