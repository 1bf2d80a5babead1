// The real executable under X: with the CPU surface stored, the process never
// maps the OpenGL driver (nor, with software rendering, its compiler); with
// the GPU surface stored it does. Read from /proc once the window is mapped.
// FFmpeg's libraries are not loaded by the system before main() but by the
// player itself, once its window shows.
#include "LinkedLibraries.h"
#include "TestMain.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

class TestGlLoad : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mediaLibrariesAreNotLoadedAtStart() {
        const QByteArray needed = LinkedLibraries(TARSILO_EXE);
        QVERIFY(needed.contains("libQt5Widgets"));
        QVERIFY2(!NamesMediaLibraries(needed), needed.constData());
    }

    void driverFollowsStoredSurface_data() {
        QTest::addColumn<QByteArray>("vgpu");
        QTest::addColumn<QStringList>("inherited"); // NAME=value
        QTest::addColumn<bool>("driver");
        QTest::newRow("CPU surface") << QByteArray("0") << QStringList() << false;
        QTest::newRow("GPU surface") << QByteArray("1") << QStringList() << true;
        // Started again by a player that had left OpenGL out, after the GPU
        // was switched on: the new player decides for itself.
        QTest::newRow("restart after switching the GPU on")
            << QByteArray("1") << QStringList{"QT_XCB_GL_INTEGRATION=none", "TARSILO_GL_LEFT_OUT=1"} << true;
        QTest::newRow("the user's own choice stands")
            << QByteArray("1") << QStringList{"QT_XCB_GL_INTEGRATION=none"} << false;
    }

    void driverFollowsStoredSurface() {
        QFETCH(QByteArray, vgpu);
        QFETCH(QStringList, inherited);
        QFETCH(bool, driver);
        QTemporaryDir home;
        const QString folder = home.filePath("Tarsilo");
        {
            QVERIFY(Database::Open(folder));
            Settings settings;
            settings.SetLanguage("English"); // no language question at start
            settings.Write("vgpu", vgpu);
        }
        QSqlDatabase::database().close();
        QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);

        QProcess player;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", home.path());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("QT_XCB_GL_INTEGRATION");
        for (const QString& pair : inherited)
            env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        player.setProcessEnvironment(env);
        player.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        player.start(TARSILO_EXE, {});
        QVERIFY(player.waitForStarted());
        const QString maps = QString("/proc/%1/maps").arg(player.processId());
        auto mapped = [&](const char* name) {
            QFile f(maps);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains(name);
        };
        // The main window is up once a window of its class is viewable.
        auto windowShown = [] {
            QProcess search;
            search.start("xdotool", {"search", "--onlyvisible", "--class", "Tarsilo"});
            return search.waitForFinished(5000) && !search.readAllStandardOutput().trimmed().isEmpty();
        };
        const auto ended = [&] { return player.state() != QProcess::Running; };
        QVERIFY(QTest::qWaitFor([&] { return ended() || windowShown(); }, 60000));
        QVERIFY2(!ended(), qPrintable(QString("the player ended with status %1").arg(player.exitCode())));
        QTest::qWait(500); // whatever the first paint loads
        QVERIFY(!ended());
        QCOMPARE(mapped("swrast_dri") || mapped("libLLVM"), driver);
        QVERIFY(QTest::qWaitFor([&] { return mapped("libavcodec.so") && mapped("libavfilter.so"); }, 10000));
        player.kill();
        player.waitForFinished();
    }
};

TARSILO_TEST_GUILESS_MAIN(TestGlLoad)
#include "tst_glload.moc"
