// The main window under a real window manager (openbox) on the test's own X
// server: a drag on the head bar moves the window and a drag on an edge or on
// the size grip resizes it, with the X server's own pointer (xdotool). The
// moves go through the window manager: a move that pushes the window a little
// past the screen's edge is held at the edge by the manager's edge resistance,
// which a window moving itself would not get. The test starts openbox before
// its application object and ends it at the end.
#include "TestMain.h"
#include "app/MainWindow.h"
#include "app/WindowEdges.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "view/HeadBar.h"
#include "view/PlaybackArea.h"

#include <QAbstractButton>
#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Pixels a push past a screen edge is held back by the window manager.
constexpr int kEdgeResistance = 40;

const char kOpenboxConfig[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
    "  <resistance><strength>10</strength><screen_edge_strength>%d</screen_edge_strength></resistance>\n"
    "  <focus><focusNew>yes</focusNew></focus>\n"
    "</openbox_config>\n";

// A left-button drag by the X server's pointer from (x, y) by (dx, dy), in
// small steps so that the drag distance is passed before the window manager
// takes over.
bool Drag(const QPoint& from, int dx, int dy) {
    QStringList args{"mousemove",
                     "--sync",
                     QString::number(from.x()),
                     QString::number(from.y()),
                     "sleep",
                     "0.2",
                     "mousedown",
                     "1",
                     "sleep",
                     "0.2"};
    const int steps = 10;
    for (int i = 1; i <= steps; ++i)
        args << "mousemove" << QString::number(from.x() + dx * i / steps)
             << QString::number(from.y() + dy * i / steps) << "sleep"
             << "0.05";
    args << "sleep"
         << "0.3"
         << "mouseup"
         << "1"
         << "sleep"
         << "0.3";
    // The window answers the pointer while the drag goes on: the event loop
    // runs until xdotool is done.
    QProcess xdotool;
    xdotool.start("xdotool", args);
    if (!xdotool.waitForStarted()) return false;
    for (int i = 0; i < 1000 && xdotool.state() != QProcess::NotRunning; ++i)
        QTest::qWait(20);
    return xdotool.state() == QProcess::NotRunning && xdotool.exitStatus() == QProcess::NormalExit &&
           xdotool.exitCode() == 0;
}

bool Near(const QPoint& a, const QPoint& b, int slack = 3) {
    return (a - b).manhattanLength() <= slack;
}

pid_t g_openbox = -1;

// Starts openbox on the display with the test's settings and waits until it
// names itself on the root window. Before the application object: Qt reads
// what the window manager supports when it connects to the X server.
pid_t StartOpenbox(const std::string& config) {
    FILE* file = std::fopen(config.c_str(), "w");
    if (!file) return -1;
    std::fprintf(file, kOpenboxConfig, kEdgeResistance);
    std::fclose(file);
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("openbox", "openbox", "--sm-disable", "--config-file", config.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid < 0) return -1;
    for (int i = 0; i < 200; ++i) {
        if (std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") == 0)
            return pid;
        usleep(50000);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return -1;
}
} // namespace

class TestWinManager : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<MainWindow> m_win;

    MainWindow& win() { return *m_win; }

    // Where the window is on screen, as the window manager placed it.
    QPoint Place() { return win().geometry().topLeft(); }

    // A screen point on the head bar where no button lies.
    QPoint HeadPoint() {
        HeadBar* head = win().playbackArea()->head();
        return head->mapToGlobal(QPoint(head->width() / 2, head->height() / 2));
    }

    void Settle(const QPoint& at) {
        win().showNormal();
        QTRY_VERIFY(!win().isMaximized() && !win().isFullScreen());
        win().setGeometry(QRect(at, QSize(900, 600)));
        QTRY_VERIFY(Near(Place(), at) && win().size() == QSize(900, 600));
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(g_openbox > 0, "openbox did not start");
        QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool");
        QVERIFY(m_dir.isValid());
        QVERIFY(Database::Open(m_dir.filePath("data")));
        m_settings = std::make_unique<Settings>();
        Settings::setInstance(m_settings.get());
        m_settings->SetLanguage("English");
        m_settings->ltr = true;
        m_win = std::make_unique<MainWindow>();
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
    }

    void cleanupTestCase() {
        m_win.reset();
        Settings::setInstance(nullptr);
    }

    // The edges a point resizes, without a window.
    void edgesAt_data() {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("edges");
        QTest::newRow("middle") << QPoint(450, 300) << 0;
        QTest::newRow("left") << QPoint(0, 300) << int(Qt::LeftEdge);
        QTest::newRow("right, inner pixel") << QPoint(896, 300) << int(Qt::RightEdge);
        QTest::newRow("just inside the right border") << QPoint(895, 300) << 0;
        QTest::newRow("top") << QPoint(450, 2) << int(Qt::TopEdge);
        QTest::newRow("bottom") << QPoint(450, 599) << int(Qt::BottomEdge);
        QTest::newRow("top-left corner") << QPoint(1, 1) << int(Qt::TopEdge | Qt::LeftEdge);
        QTest::newRow("top edge near the right corner") << QPoint(890, 0) << int(Qt::TopEdge | Qt::RightEdge);
        QTest::newRow("outside") << QPoint(900, 300) << 0;
    }
    void edgesAt() {
        QFETCH(QPoint, pos);
        QFETCH(int, edges);
        QCOMPARE(int(WindowEdges::At(QSize(900, 600), pos)), edges);
    }

    void headDragMoves() {
        Settle(QPoint(200, 150));
        const QPoint before = Place();
        const QPoint from = HeadPoint();
        QTRY_COMPARE(QApplication::widgetAt(from), static_cast<QWidget*>(win().playbackArea()->head()));
        QVERIFY(Drag(from, 150, 100));
        // The manager takes the drag once it is longer than the drag
        // distance, from where the pointer is then: the window trails the
        // pointer by at most that distance.
        QTRY_VERIFY2(Near(Place(), before + QPoint(150, 100), QApplication::startDragDistance() + 30),
                     qPrintable(QString("from %1,%2 to %3,%4")
                                    .arg(before.x())
                                    .arg(before.y())
                                    .arg(Place().x())
                                    .arg(Place().y())));
        QVERIFY(!win().isMaximized());
    }

    // Pushed 15 pixels past the screen's left edge, the window stays at the
    // edge: the window manager moved it.
    void headDragHeldAtScreenEdge() {
        Settle(QPoint(100, 150));
        const QPoint before = Place();
        const QPoint from = HeadPoint();
        QTRY_COMPARE(QApplication::widgetAt(from), static_cast<QWidget*>(win().playbackArea()->head()));
        QVERIFY(Drag(from, -(before.x() + 15), 0));
        QTRY_VERIFY2(Near(Place(), QPoint(0, before.y())),
                     qPrintable(QString("ended at %1,%2").arg(Place().x()).arg(Place().y())));
    }

    void edgeDragResizes_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QSize>("growth");
        QTest::newRow("right edge") << "right" << QSize(120, 0);
        QTest::newRow("bottom edge") << "bottom" << QSize(0, 80);
        QTest::newRow("size grip") << "grip" << QSize(60, 40);
    }
    void edgeDragResizes() {
        QFETCH(QString, where);
        QFETCH(QSize, growth);
        Settle(QPoint(100, 100));
        const QRect before = win().geometry();
        QPoint local;
        if (where == "right")
            local = QPoint(win().width() - 1, win().height() / 2);
        else if (where == "bottom")
            local = QPoint(win().width() / 2, win().height() - 1);
        else
            local = QPoint(win().width() - 6, win().height() - 6);
        const QPoint from = win().mapToGlobal(local);
        QTRY_VERIFY(QApplication::widgetAt(from) && QApplication::widgetAt(from)->window() == m_win.get());
        QVERIFY(Drag(from, growth.width(), growth.height()));
        const QSize wanted = before.size() + growth;
        QTRY_VERIFY2(std::abs(win().width() - wanted.width()) <= 3 &&
                         std::abs(win().height() - wanted.height()) <= 3,
                     qPrintable(QString("%1x%2, wanted %3x%4")
                                    .arg(win().width())
                                    .arg(win().height())
                                    .arg(wanted.width())
                                    .arg(wanted.height())));
        // The top-left corner stays.
        QVERIFY(Near(win().geometry().topLeft(), before.topLeft()));
    }
};

static int RunTests(int argc, char** argv) {
    char config[] = "/tmp/tst_winmanager-rc-XXXXXX";
    const int fd = mkstemp(config);
    if (fd >= 0) {
        close(fd);
        g_openbox = StartOpenbox(config);
    }
    int status = 0;
    {
        QApplication app(argc, argv);
        TestWinManager test;
        status = QTest::qExec(&test, argc, argv);
    }
    if (g_openbox > 0) {
        kill(g_openbox, SIGTERM);
        waitpid(g_openbox, nullptr, 0);
    }
    if (fd >= 0) unlink(config);
    return status;
}
TARSILO_TEST_ENTRY(RunTests)
#include "tst_winmanager.moc"
