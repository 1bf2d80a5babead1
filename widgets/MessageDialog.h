#pragma once
#include <QDialog>
#include <QPoint>
#include <functional>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The one message dialog: frameless, application-modal, a title bar label
// ("head"), a body widget and a bar of buttons ("btns"). Dragged with the left
// button anywhere outside its buttons (by the window manager where it can).
// Used modally (exec) for start-up
// questions and opened without blocking (SetText with open) everywhere else;
// a non-blocking dialog deletes itself when one of its buttons is pressed.
class MessageDialog : public QDialog {
    Q_OBJECT
public:
    // With a parent, the dialog's centre (at its size now) is put on the centre
    // of the parent's top-level window.
    explicit MessageDialog(QWidget* parent = nullptr);

    void SetTitle(const QString& text);
    // widget takes the body's place; the old body is deleted.
    void SetBody(QWidget* widget);
    // caption comes translated. Pressing the button deletes the dialog later,
    // closes it, then runs action (when given).
    QPushButton* AddButton(const QString& caption, std::function<void()> action = {});
    // A word-wrapped label with the html becomes the body. With open the dialog
    // is shown window-modal without blocking. The height is then fixed to the
    // label's height plus 40 pixels. While it is open it keeps the keyboard:
    // when its parent's window is activated it activates itself again.
    QLabel* SetText(const QString& html, bool open);

    QWidget* body() const { return m_body; }
    QLabel* head() const { return m_head; }
    QFrame* buttons() const { return m_btns; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void TakeKeyboard();

    QVBoxLayout* m_layout;
    QLabel* m_head;
    QWidget* m_body;
    QFrame* m_btns;
    QHBoxLayout* m_btnLayout;
    bool m_drag = false;
    QPoint m_dragPos;          // global pointer position of the last drag step
    bool m_dragByHand = false; // no window manager took the drag: moved here
};
