#pragma once
#include <QPoint>
#include <QWidget>

class QLabel;
class Spinner;

// A clickable caption with a small spinner that turns while its action runs.
// Clicks are ignored while busy. A click is a left press and release on the
// button with the pointer kept still: a release outside it, or after a drag
// (a kinetic scroll that started on it carries the button along under the
// pointer), is no click. Tab reaches it, and Return, Enter or Space click it.
class BusyButton : public QWidget {
    Q_OBJECT
public:
    explicit BusyButton(const QString& caption, QWidget* parent = nullptr);

    // Busy on starts the spinner (progress 0); busy off stops and hides it
    // (progress 1).
    void SetBusy(bool busy);
    bool Busy() const { return m_busy; }

    Spinner* load() const { return m_load; }
    QLabel* caption() const { return m_caption; }

Q_SIGNALS:
    // A click (as above) ended on the widget while it was not busy.
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    Spinner* m_load;
    QLabel* m_caption;
    bool m_busy = false;
    bool m_pressed = false; // a left press on the button has not been released yet
    QPoint m_pressedAt;     // where, on the screen
};
