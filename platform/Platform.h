#pragma once
#include <QFileDevice>
#include <QObject>
#include <QString>
#include <QUrl>

class QWidget;

// The desktop services the player needs from the operating system, behind one
// small interface. The GUI thread is the only caller. LinuxPlatform is what
// ships; tests install their own subclass to observe calls (restart, open).
class Platform : public QObject {
    Q_OBJECT
public:
    explicit Platform(QObject* parent = nullptr) : QObject(parent) {}
    ~Platform() override;

    // The installed platform; a LinuxPlatform is made on first use.
    static Platform* instance();
    // Installs p (owned by the caller) and returns the previous one; nullptr
    // goes back to the default.
    static Platform* setInstance(Platform* p);

    // Ends the process with code once everything of ours is closed, without
    // running the libraries' exit-time destructors. Qt 5's PulseAudio back-end
    // tears its server connection down at exit without holding its event
    // thread's lock; a sink event arriving at that moment (any client starting
    // or stopping a stream) aborts the process inside libpulse.
    [[noreturn]] static void EndProcess(int code);

    // The permissions with every right of the group and of others taken away; the
    // owner's stay as they are.
    static QFileDevice::Permissions OwnerOnly(QFileDevice::Permissions permissions);

    // Per-user application-local data folder, created when missing. Empty when
    // it cannot be created.
    virtual QString DataFolder() = 0;
    // Keeps the system and the display awake while on is set (playback runs).
    virtual void KeepAwake(bool on) = 0;
    // Announces the media item that the play/pause key would act on; an empty
    // title means nothing is playing.
    virtual void MediaState(const QString& title, bool playing) = 0;
    // Puts the top-level window in or out of the topmost band without moving
    // or resizing it.
    virtual void Topmost(QWidget* window, bool on) = 0;
    // Opens a web address or a local folder in the desktop's handler.
    virtual bool Open(const QUrl& url) = 0;
    // Starts our own executable again, detached, without arguments.
    virtual bool Restart() = 0;

Q_SIGNALS:
    // The media play/pause key (or a desktop media control) was pressed.
    void MediaKey();
    // Desktop media controls asking for one direction only.
    void MediaPlay();
    void MediaPause();
};
