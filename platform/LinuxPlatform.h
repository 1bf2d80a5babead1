#pragma once
#include "platform/Platform.h"

class MprisPlayer;

// Linux desktop services: XDG data folder, the session bus's screen saver
// inhibitor, an MPRIS2 player for the media keys, window-manager hints and
// QDesktopServices. Without a session bus the bus services do nothing.
class LinuxPlatform : public Platform {
    Q_OBJECT
public:
    explicit LinuxPlatform(QObject* parent = nullptr);
    ~LinuxPlatform() override;

    QString DataFolder() override;
    void KeepAwake(bool on) override;
    void MediaState(const QString& title, bool playing) override;
    void Topmost(QWidget* window, bool on) override;
    bool Open(const QUrl& url) override;
    bool Restart() override;

private:
    void RegisterMpris();

    uint m_inhibitCookie = 0;       // 0: not inhibiting
    MprisPlayer* m_mpris = nullptr; // child; made on the first MediaState
};
