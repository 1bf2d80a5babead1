#pragma once
#include <QIcon>
#include <QWidget>

class IconButton;
class QPushButton;

// The head bar of the playback area: the application's name (opens the
// publisher's web site) and the window buttons. The buttons only emit; the
// main window acts on the window and reports its state back.
class HeadBar : public QWidget {
    Q_OBJECT
public:
    explicit HeadBar(QWidget* parent = nullptr);

    // The pin button's icon: pinned or not.
    void SetPinned(bool pinned);
    // "norm" shows when either is set; "max" hides while maximized, "full"
    // while in full screen.
    void SetWindowState(bool maximized, bool fullScreen);

    QPushButton* titleButton() const { return m_title; }
    IconButton* pinButton() const { return m_pin; }
    IconButton* minButton() const { return m_min; }
    IconButton* maxButton() const { return m_max; }
    IconButton* normButton() const { return m_norm; }
    IconButton* fullButton() const { return m_full; }
    IconButton* closeButton() const { return m_close; }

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
    IconButton* m_pin;
    IconButton* m_min;
    IconButton* m_max;
    IconButton* m_norm;
    IconButton* m_full;
    IconButton* m_close;
};
