// The main window on the screen it opens on: the fitting rule for its first
// and every restored size against screens of several shapes (a table, no
// window), then the real window on the offscreen platform's 800 x 600 screen:
// its first size, F11, and the way back from full screen to the state before.
#include "TestMain.h"
#include "app/MainWindow.h"
#include "app/WindowEdges.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "view/HeadBar.h"
#include "view/PlaybackArea.h"

#include <QKeySequence>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <memory>

class TestWindowFit : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Settings> m_settings;

    static QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        QVERIFY(Database::Open(m_dir.filePath("data")));
        m_settings = std::make_unique<Settings>();
        Settings::setInstance(m_settings.get());
        m_settings->SetLanguage("English");
        m_settings->ltr = true;
    }
    void cleanupTestCase() { Settings::setInstance(nullptr); }

    void fit_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("wanted");
        QTest::addColumn<QRect>("fitted");
        const QSize first(900, 600);
        QTest::newRow("stored size fits: kept")
            << QRect(0, 0, 1920, 1080) << QRect(100, 100, 900, 600) << QRect(100, 100, 900, 600);
        QTest::newRow("too tall: shrinks, moves up")
            << QRect(0, 0, 1366, 728) << QRect(100, 100, 900, 800) << QRect(100, 0, 900, 728);
        QTest::newRow("too wide: shrinks, moves left")
            << QRect(0, 0, 800, 600) << QRect(50, 20, 1000, 500) << QRect(0, 20, 800, 500);
        QTest::newRow("off the bottom right: moves in")
            << QRect(0, 0, 1920, 1080) << QRect(1500, 900, 900, 600) << QRect(1020, 480, 900, 600);
        QTest::newRow("off the top left: moves in")
            << QRect(0, 0, 1920, 1080) << QRect(-400, -50, 900, 600) << QRect(0, 0, 900, 600);
        QTest::newRow("1024x600, 40 px panel below")
            << QRect(0, 0, 1024, 560) << QRect(QPoint(0, 0), first) << QRect(0, 0, 900, 560);
        QTest::newRow("1024x600, 40 px panel above")
            << QRect(0, 40, 1024, 560) << QRect(QPoint(0, 0), first) << QRect(0, 40, 900, 560);
        QTest::newRow("second screen on the right, fits")
            << QRect(1920, 0, 1366, 728) << QRect(2000, 100, 900, 600) << QRect(2000, 100, 900, 600);
        QTest::newRow("from the first screen onto the second")
            << QRect(1920, 0, 1366, 728) << QRect(1500, 300, 900, 600) << QRect(1920, 128, 900, 600);
        QTest::newRow("area smaller than the minimum")
            << QRect(0, 0, 300, 180) << QRect(10, 10, 900, 600) << QRect(0, 0, 352, 198);
        QTest::newRow("no screen: unchanged") << QRect() << QRect(-5, 7, 900, 600) << QRect(-5, 7, 900, 600);
    }
    void fit() {
        QFETCH(QRect, available);
        QFETCH(QRect, wanted);
        QFETCH(QRect, fitted);
        QCOMPARE(WindowEdges::Fit(wanted, available, QSize(352, 198)), fitted);
    }

    // The real window: opens fitted; F11 toggles full screen; leaving full
    // screen (F11 or Escape) returns to maximized or to the normal size as
    // before; a normal size too large for the screen comes back fitted.
    void fullScreenRoundTrip() {
        MainWindow win;
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        const QRect area = Available();
        QVERIFY(area.width() < 900); // the offscreen screen: 800 x 600
        QVERIFY2(area.contains(win.geometry()),
                 qPrintable(QStringLiteral("window %1x%2 on a %3x%4 area")
                                .arg(win.width())
                                .arg(win.height())
                                .arg(area.width())
                                .arg(area.height())));
        QCOMPARE(win.size(), QSize(900, 600).boundedTo(area.size()));

        QWindow* handle = win.windowHandle();
        const QRect normal = win.geometry();
        QTest::keyClick(handle, Qt::Key_F11);
        QTRY_VERIFY(win.isFullScreen());
        QTest::keyClick(handle, Qt::Key_F11);
        QTRY_VERIFY(!win.isFullScreen());
        QVERIFY(!win.isMaximized());
        QTRY_COMPARE(win.geometry(), normal);

        for (const Qt::Key leave : {Qt::Key_F11, Qt::Key_Escape, Qt::Key_Return}) {
            win.showMaximized();
            QTRY_VERIFY(win.isMaximized());
            QTest::keyClick(handle, Qt::Key_F11);
            QTRY_VERIFY(win.isFullScreen());
            QTest::keyClick(handle, leave);
            QTRY_VERIFY2(!win.isFullScreen(), qPrintable(QKeySequence(leave).toString()));
            QVERIFY2(win.isMaximized(), qPrintable(QKeySequence(leave).toString()));
        }

        // A normal size set larger than this screen (another screen's, say).
        win.showNormal();
        QTRY_VERIFY(!win.isMaximized());
        win.setGeometry(-300, 200, 1000, 700);
        win.showMaximized();
        QTRY_VERIFY(win.isMaximized());
        Q_EMIT win.playbackArea()->head()->Normalize();
        QTRY_VERIFY(!win.isMaximized());
        QTRY_VERIFY2(area.contains(win.geometry()),
                     qPrintable(QStringLiteral("restored at %1,%2 %3x%4")
                                    .arg(win.x())
                                    .arg(win.y())
                                    .arg(win.width())
                                    .arg(win.height())));
    }
};

TARSILO_TEST_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
