/*
 * Carries out the Platform services through Qt and the session bus. KeepAwake holds at most one
 * screen saver inhibition, remembered by its cookie, and the destructor gives it back. MediaState
 * creates the MPRIS player when there is none, then passes it the title and state; the player's
 * signals come back as Platform's media signals.
 */
#include "platform/LinuxPlatform.h"

#include "platform/MprisPlayer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

namespace {
const char* kScreenSaverService = "org.freedesktop.ScreenSaver";
const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";
} // namespace

LinuxPlatform::LinuxPlatform(QObject* parent) : Platform(parent) {}

LinuxPlatform::~LinuxPlatform() {
    KeepAwake(false);
}

QString LinuxPlatform::DataFolder() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (dir.isEmpty() || !QDir().mkpath(dir)) return QString();
    // It holds the install id, the only credential of the learner's requests: the
    // learner's alone.
    QFile::setPermissions(dir, OwnerOnly(QFile::permissions(dir)));
    return dir;
}

void LinuxPlatform::KeepAwake(bool on) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusInterface saver(kScreenSaverService, kScreenSaverPath, kScreenSaverService, bus);
    if (!saver.isValid()) return;
    // The cookie stops repeats: a second KeepAwake(true) sends nothing, so one UnInhibit is enough
    // to let go. A failed Inhibit leaves it at 0, and the next KeepAwake(true) tries again.
    if (on && m_inhibitCookie == 0) {
        QDBusReply<uint> reply = saver.call(QStringLiteral("Inhibit"), QCoreApplication::applicationName(),
                                            QStringLiteral("Playing a course item"));
        if (reply.isValid()) m_inhibitCookie = reply.value();
    } else if (!on && m_inhibitCookie != 0) {
        saver.call(QStringLiteral("UnInhibit"), m_inhibitCookie);
        m_inhibitCookie = 0;
    }
}

void LinuxPlatform::RegisterMpris() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    m_mpris = new MprisPlayer(this);
    connect(m_mpris, &MprisPlayer::PlayPause, this, &Platform::MediaKey);
    connect(m_mpris, &MprisPlayer::Play, this, &Platform::MediaPlay);
    connect(m_mpris, &MprisPlayer::Pause, this, &Platform::MediaPause);
    if (!m_mpris->Register(bus)) {
        // Deleting the player also drops the three connections above. The null pointer makes the
        // next MediaState try to register again.
        delete m_mpris;
        m_mpris = nullptr;
    }
}

void LinuxPlatform::MediaState(const QString& title, bool playing) {
    if (!m_mpris) RegisterMpris();
    if (m_mpris) m_mpris->SetState(title, playing);
}

void LinuxPlatform::Topmost(QWidget* window, bool on) {
    if (!window) return;
    // Read before the flag changes, because afterwards the window counts as hidden and would not
    // be shown again.
    const bool visible = window->isVisible();
    const QRect geometry = window->geometry();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    // Changing a window flag re-creates the native window hidden.
    if (visible) {
        window->setGeometry(geometry);
        window->show();
    }
}

bool LinuxPlatform::Open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool LinuxPlatform::Restart() {
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
}
