#pragma once
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// The media play/pause key on Linux desktops: an MPRIS2 player on the session
// bus ("org.mpris.MediaPlayer2.tarsilo"). Desktop environments route the
// keyboard's media keys to it. Lives in the GUI thread.
class MprisPlayer : public QObject {
    Q_OBJECT
public:
    explicit MprisPlayer(QObject* parent = nullptr);
    ~MprisPlayer() override;

    // Claims the bus name (or, when another player holds it, the same name
    // with ".instance<pid>") and exports the object; false when the bus refuses.
    bool Register(QDBusConnection bus);
    void SetState(const QString& title, bool playing);

    QString title() const { return m_title; }
    bool playing() const { return m_playing; }
    QString PlaybackStatus() const;
    QVariantMap Metadata() const;

Q_SIGNALS:
    void PlayPause();
    void Play();
    void Pause();

private:
    QString m_title;
    bool m_playing = false;
    bool m_registered = false;
    QString m_service; // the bus name claimed
};

// org.mpris.MediaPlayer2: the identity of the player.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ no)
    Q_PROPERTY(bool CanRaise READ no)
    Q_PROPERTY(bool HasTrackList READ no)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QStringList SupportedUriSchemes READ none)
    Q_PROPERTY(QStringList SupportedMimeTypes READ none)
public:
    explicit MprisRootAdaptor(MprisPlayer* parent) : QDBusAbstractAdaptor(parent) {}
    bool no() const { return false; }
    QString identity() const;
    QStringList none() const { return {}; }
public Q_SLOTS:
    void Raise() {}
    void Quit() {}
};

// org.mpris.MediaPlayer2.Player: play, pause and the item's title.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(bool CanPlay READ canControl)
    Q_PROPERTY(bool CanPause READ canControl)
    Q_PROPERTY(bool CanControl READ yes)
    Q_PROPERTY(bool CanGoNext READ no)
    Q_PROPERTY(bool CanGoPrevious READ no)
    Q_PROPERTY(bool CanSeek READ no)
public:
    explicit MprisPlayerAdaptor(MprisPlayer* parent) : QDBusAbstractAdaptor(parent), m_player(parent) {}
    QString playbackStatus() const { return m_player->PlaybackStatus(); }
    QVariantMap metadata() const { return m_player->Metadata(); }
    bool canControl() const { return !m_player->title().isEmpty(); }
    bool yes() const { return true; }
    bool no() const { return false; }
public Q_SLOTS:
    void PlayPause() { Q_EMIT m_player->PlayPause(); }
    void Play() { Q_EMIT m_player->Play(); }
    void Pause() { Q_EMIT m_player->Pause(); }
    void Stop() {}
    void Next() {}
    void Previous() {}

private:
    MprisPlayer* m_player;
};
