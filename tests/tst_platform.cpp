// The Linux desktop services against a real session bus: the screen saver
// inhibitor (answered by a stand-in service registered here), the MPRIS player
// that carries the media keys, the data folder and the topmost hint.
#include "TestMain.h"
#include "platform/LinuxPlatform.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDBusReply>
#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

// Stands in for the desktop's screen saver service.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Entries are kept in arrival order, and the test compares the whole list, so an extra,
    // missing or misplaced call fails it.
    QStringList calls;
public Q_SLOTS:
    // The fixed cookie 42 comes back in the log as "UnInhibit 42", which proves the caller kept
    // it. An empty reason adds a suffix that the expected text lacks, so a reason must be sent.
    uint Inhibit(const QString& app, const QString& reason) {
        calls << "Inhibit " + app + (reason.isEmpty() ? " (no reason)" : "");
        return 42;
    }
    void UnInhibit(uint cookie) { calls << "UnInhibit " + QString::number(cookie); }
};

namespace {
// Reads a player property from another connection without blocking this
// thread, which also serves the player.
QString PlaybackStatus(QDBusConnection& bus, const QString& service = "org.mpris.MediaPlayer2.tarsilo") {
    QDBusMessage get = QDBusMessage::createMethodCall(service, "/org/mpris/MediaPlayer2",
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << QString("org.mpris.MediaPlayer2.Player") << QString("PlaybackStatus");
    QDBusPendingCall call = bus.asyncCall(get, 3000);
    QDBusPendingCallWatcher watcher(call);
    QSignalSpy done(&watcher, &QDBusPendingCallWatcher::finished);
    // Waiting on the spy runs the event loop, which lets a player living in this same thread
    // answer the request. The check before it avoids waiting the full 3000 ms for a signal that
    // has already gone out.
    if (!call.isFinished()) done.wait(3000);
    const QList<QVariant> args = call.reply().arguments();
    // Properties.Get returns its value wrapped in a D-Bus variant, hence the two unwrapping steps.
    // A reply without arguments becomes a visible marker, so a failed comparison shows that
    // nothing came back.
    return args.isEmpty() ? QString("<no answer>") : args.first().value<QDBusVariant>().variant().toString();
}
} // namespace

// Each test builds its own LinuxPlatform, but they share one process and one session bus, so bus
// names and named connections have to be given up before the next test runs.
class TestPlatform : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Redirects the standard locations to test folders. It must come before the first
        // DataFolder call, or the tests would work in the user's real data.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setApplicationName("Tarsilo");
    }

    void dataFolderIsCreated() {
        LinuxPlatform p;
        const QString dir = p.DataFolder();
        QVERIFY(!dir.isEmpty());
        QVERIFY(dir.endsWith("/Tarsilo"));
        QVERIFY(QDir(dir).exists());
    }

    void keepAwakeInhibitsOnceAndReleases() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) QSKIP("no session bus");
        FakeScreenSaver saver;
        // Registration fails if another process already owns this name, so the test needs a bus
        // without a running screen saver service.
        QVERIFY(bus.registerService("org.freedesktop.ScreenSaver"));
        QVERIFY(bus.registerObject("/org/freedesktop/ScreenSaver", &saver, QDBusConnection::ExportAllSlots));
        {
            LinuxPlatform p;
            p.KeepAwake(true);
            p.KeepAwake(true); // already inhibiting: no second cookie
            p.KeepAwake(false);
            p.KeepAwake(false);
            // Left on deliberately, so that the last UnInhibit can only come from the destructor
            // at the end of the block.
            p.KeepAwake(true);
        } // destruction releases
        bus.unregisterObject("/org/freedesktop/ScreenSaver");
        bus.unregisterService("org.freedesktop.ScreenSaver");
        // Six steps leave four entries: the first true inhibits, the second adds nothing, the
        // first false releases 42, the second adds nothing, the last true inhibits again and the
        // destructor releases. Comparing after the block is what lets the final entry be seen.
        QCOMPARE(saver.calls,
                 QStringList({"Inhibit Tarsilo", "UnInhibit 42", "Inhibit Tarsilo", "UnInhibit 42"}));
    }

    void keepAwakeWithoutServiceIsQuiet() {
        LinuxPlatform p;
        p.KeepAwake(true);
        p.KeepAwake(false);
    }

    void mediaKeyThroughMpris() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) QSKIP("no session bus");
        LinuxPlatform p;
        QSignalSpy key(&p, &Platform::MediaKey);
        QSignalSpy pause(&p, &Platform::MediaPause);
        p.MediaState("Lesson 1", true);
        // Another client on the bus, as a desktop's media-key handler would be.
        QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "other");
        // Sends without waiting for a reply; the effect is observed through the signal spies
        // instead.
        auto call = [&](const char* method) {
            other.asyncCall(QDBusMessage::createMethodCall("org.mpris.MediaPlayer2.tarsilo",
                                                           "/org/mpris/MediaPlayer2",
                                                           "org.mpris.MediaPlayer2.Player", method));
        };
        // A correct answer here also shows that the player is on the bus before any commands are
        // sent to it.
        QCOMPARE(PlaybackStatus(other), QString("Playing"));
        call("PlayPause");
        QVERIFY(key.wait(3000));
        call("Pause");
        QVERIFY(pause.wait(3000));
        p.MediaState("Lesson 1", false);
        QCOMPARE(PlaybackStatus(other), QString("Paused"));
        // An empty title means nothing is loaded, which is reported as Stopped, while a title with
        // false gives Paused.
        p.MediaState(QString(), false);
        QCOMPARE(PlaybackStatus(other), QString("Stopped"));
        // The next test opens a connection under the same name, and connectToBus would hand back
        // the old one if it were still listed.
        QDBusConnection::disconnectFromBus("other");
    }

    // Another player holds the plain name: this one answers under its own.
    void secondPlayerTakesAnInstanceName() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) QSKIP("no session bus");
        QDBusConnection first = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "first");
        // The plain name must be taken before MediaState is called below, so that the player finds
        // it occupied.
        QVERIFY(first.registerService("org.mpris.MediaPlayer2.tarsilo"));
        {
            LinuxPlatform p;
            p.MediaState("Lesson 2", true);
            // The suffix is this process's id: with id 1234 the name ends in ".instance1234".
            const QString own =
                QString("org.mpris.MediaPlayer2.tarsilo.instance%1").arg(QCoreApplication::applicationPid());
            QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "other");
            QCOMPARE(PlaybackStatus(other, own), QString("Playing"));
            QDBusConnection::disconnectFromBus("other");
        }
        // The shared session connection outlives the player, so the name disappears only if the
        // player releases it on destruction.
        QVERIFY(!bus.interface()->isServiceRegistered(
                        QString("org.mpris.MediaPlayer2.tarsilo.instance%1").arg(QCoreApplication::applicationPid()))
                     .value());
        QDBusConnection::disconnectFromBus("first");
    }

    void topmostKeepsGeometry() {
        LinuxPlatform p;
        QWidget w;
        w.setGeometry(50, 60, 400, 300);
        w.show();
        const QRect before = w.geometry();
        // Changing window flags in Qt can hide a widget and recreate its native window, so
        // visibility and geometry are checked as well as the flag.
        p.Topmost(&w, true);
        QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(w.isVisible());
        QCOMPARE(w.geometry(), before);
        p.Topmost(&w, false);
        QVERIFY(!(w.windowFlags() & Qt::WindowStaysOnTopHint));
        QCOMPARE(w.geometry(), before);
    }
};

TARSILO_TEST_MAIN(TestPlatform)
#include "tst_platform.moc"
