// The main window under a real window manager (openbox) on the test's own X
// server: a drag on the head bar moves the window and a drag on an edge or on
// the size grip resizes it, with the X server's own pointer (xdotool). The
// moves go through the window manager: a move that pushes the window a little
// past the screen's edge is held at the edge by the manager's edge resistance,
// which a window moving itself would not get.
#include "app/Win.h"
#include "app/WinEdges.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "view/WHead.h"
#include "view/WMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Pixels a push past a screen edge is held back by the window manager.
constexpr int kEdgeResistance = 40;

const char kOpenboxConfig[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
    "  <resistance><strength>10</strength><screen_edge_strength>%1</screen_edge_strength></resistance>\n"
    "  <focus><focusNew>yes</focusNew></focus>\n"
    "</openbox_config>\n";

// A left-button drag by the X server's pointer from (x, y) by (dx, dy), in
// small steps so that the drag distance is passed before the window manager
// takes over.
bool Drag(const QPoint& from, int dx, int dy) {
    QStringList args{"mousemove", "--sync", QString::number(from.x()), QString::number(from.y()),
                     "sleep", "0.2", "mousedown", "1", "sleep", "0.2"};
    const int steps = 10;
    for (int i = 1; i <= steps; ++i)
        args << "mousemove" << QString::number(from.x() + dx * i / steps)
             << QString::number(from.y() + dy * i / steps) << "sleep" << "0.05";
    args << "sleep" << "0.3" << "mouseup" << "1" << "sleep" << "0.3";
    return QProcess::execute("xdotool", args) == 0;
}

bool Near(const QPoint& a, const QPoint& b, int slack = 3) {
    return (a - b).manhattanLength() <= slack;
}
} // namespace

class TestWinManager : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QProcess m_wm;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<Win> m_win;

    Win& win() { return *m_win; }

    // Where the window is on screen, as the window manager placed it.
    QPoint Place() { return win().geometry().topLeft(); }

    // A screen point on the head bar where no button lies.
    QPoint HeadPoint() {
        WHead* head = win().playbackArea()->head();
        const QPoint global = head->mapToGlobal(QPoint(head->width() / 2, head->height() / 2));
        QWidget* hit = QApplication::widgetAt(global);
        if (hit != head) {
            QTest::qFail(qPrintable(QString("%1 lies at the head bar's middle")
                                        .arg(hit ? hit->metaObject()->className() : "nothing")),
                         __FILE__, __LINE__);
            return {};
        }
        return global;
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
        for (const char* tool : {"openbox", "xdotool", "xprop"})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), tool);
        QVERIFY(m_dir.isValid());
        const QString rc = m_dir.filePath("rc.xml");
        QFile file(rc);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QString::fromLatin1(kOpenboxConfig).arg(kEdgeResistance).toUtf8());
        file.close();
        m_wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_wm.start("openbox", {"--sm-disable", "--config-file", rc});
        QVERIFY(m_wm.waitForStarted());
        // Running once it names itself on the root window.
        QTRY_VERIFY_WITH_TIMEOUT(
            [] {
                QProcess p;
                p.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
                return p.waitForFinished(5000) && p.readAllStandardOutput().contains("window id");
            }(),
            10000);

        QVERIFY(Database::Open(m_dir.filePath("data")));
        m_settings = std::make_unique<Settings>();
        Settings::setInstance(m_settings.get());
        m_settings->SetLanguage("English");
        m_settings->ltr = true;
        m_win = std::make_unique<Win>();
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
    }

    void cleanupTestCase() {
        m_win.reset();
        Settings::setInstance(nullptr);
        if (m_wm.state() != QProcess::NotRunning) {
            m_wm.terminate();
            if (!m_wm.waitForFinished(5000)) m_wm.kill();
            m_wm.waitForFinished(5000);
        }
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
        QCOMPARE(int(WinEdges::At(QSize(900, 600), pos)), edges);
    }

    void headDragMoves() {
        Settle(QPoint(200, 150));
        const QPoint before = Place();
        const QPoint from = HeadPoint();
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(Drag(from, 150, 100));
        QTRY_VERIFY2(Near(Place(), before + QPoint(150, 100)),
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
        QVERIFY(!QTest::currentTestFailed());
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
        QVERIFY(QApplication::widgetAt(from) && QApplication::widgetAt(from)->window() == m_win.get());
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

QTEST_MAIN(TestWinManager)
#include "tst_winmanager.moc"
