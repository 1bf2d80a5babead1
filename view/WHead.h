#pragma once
#include <QIcon>
#include <QWidget>

class BButton;
class QPushButton;

// The head bar of the playback area: the application's name (opens the
// publisher's web site) and the window buttons. The buttons only emit; the
// main window acts on the window and reports its state back.
class WHead : public QWidget {
    Q_OBJECT
public:
    explicit WHead(QWidget* parent = nullptr);

    // The pin button's icon: pinned or not.
    void SetPinned(bool pinned);
    // "norm" shows when either is set; "max" hides while maximized, "full"
    // while in full screen.
    void SetWindowState(bool maximized, bool fullScreen);

    QPushButton* titleButton() const { return m_title; }
    BButton* pinButton() const { return m_pin; }
    BButton* minButton() const { return m_min; }
    BButton* maxButton() const { return m_max; }
    BButton* normButton() const { return m_norm; }
    BButton* fullButton() const { return m_full; }
    BButton* closeButton() const { return m_close; }

Q_SIGNALS:
    void Pin();
    void Minimize();
    void Maximize();
    void Normalize();
    void FullScreen();
    void Exit();

private:
    QIcon m_pinIcon;
    QIcon m_pinnedIcon;
    QPushButton* m_title;
    BButton* m_pin;
    BButton* m_min;
    BButton* m_max;
    BButton* m_norm;
    BButton* m_full;
    BButton* m_close;
};
