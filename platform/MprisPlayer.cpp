/*
 * Publishes the title and play state on the session bus and turns calls from the desktop into Qt
 * signals. The two adaptors answer for the MPRIS interfaces, reading their values from MprisPlayer
 * and emitting its signals. SetState stores new values and, once Register has succeeded, announces
 * them.
 */
#include "platform/MprisPlayer.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>

namespace {
const char* kService = "org.mpris.MediaPlayer2.tarsilo";
const char* kPath = "/org/mpris/MediaPlayer2";
} // namespace

QString MprisRootAdaptor::identity() const {
    return QCoreApplication::applicationName();
}

QString MprisPlayer::PlaybackStatus() const {
    // An empty title wins over m_playing: SetState("", true) still reads as Stopped.
    if (m_title.isEmpty()) return QStringLiteral("Stopped");
    return m_playing ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

QVariantMap MprisPlayer::Metadata() const {
    QVariantMap map;
    if (m_title.isEmpty()) return map;
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/tarsilo/item"))));
    map.insert(QStringLiteral("xesam:title"), m_title);
    return map;
}

MprisPlayer::MprisPlayer(QObject* parent) : QObject(parent) {
    // The adaptors must exist as children before Register exports the object, which is how Qt
    // finds them; the parent deletes them.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
}

MprisPlayer::~MprisPlayer() {
    if (m_registered) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(QString::fromLatin1(kPath));
        bus.unregisterService(m_service);
    }
}

bool MprisPlayer::Register(QDBusConnection bus) {
    // A second player on the same desktop takes a name of its own, in the
    // form media-key handlers look for beside the plain one.
    QString service = QString::fromLatin1(kService);
    if (!bus.registerService(service)) {
        service += QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid());
        if (!bus.registerService(service)) return false;
    }
    if (!bus.registerObject(QString::fromLatin1(kPath), this)) {
        // Gives the claimed name back, so that no name stays on the bus without an object behind
        // it.
        bus.unregisterService(service);
        return false;
    }
    m_service = service;
    m_registered = true;
    return true;
}

void MprisPlayer::SetState(const QString& title, bool playing) {
    if (title == m_title && playing == m_playing) return;
    m_title = title;
    m_playing = playing;
    // The values are already stored, so property reads after a later Register return them.
    if (!m_registered) return;
    // Tell listeners (the desktop's media controls) that the properties changed.
    QVariantMap changed;
    changed.insert(QStringLiteral("PlaybackStatus"), PlaybackStatus());
    changed.insert(QStringLiteral("Metadata"), Metadata());
    changed.insert(QStringLiteral("CanPlay"), !title.isEmpty());
    changed.insert(QStringLiteral("CanPause"), !title.isEmpty());
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The last argument lists properties whose new value is not sent; it is empty because the map
    // carries the values.
    signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}
