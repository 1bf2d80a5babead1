// The loading indicators: the spinner's arc geometry and percentage, the
// loading overlay with and without a status text, and the busy button.
#include "TestMain.h"
#include "ViewTestPlatform.h"
#include "widgets/BusyButton.h"
#include "view/LoadingOverlay.h"
#include "widgets/Spinner.h"
#include "store/AppGlobals.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

namespace {
// Pixels in the middle third that are (nearly) white.
int whitePixels(QWidget* w) {
    // The bounds below come from the grabbed image, not from the widget, so the middle third stays
    // right when the grab has more pixels than the widget has units.
    const QImage img = w->grab().toImage();
    int n = 0;
    for (int y = img.height() / 3; y < 2 * img.height() / 3; ++y)
        for (int x = img.width() / 3; x < 2 * img.width() / 3; ++x) {
            const QColor c = img.pixelColor(x, y);
            // The bool adds 0 or 1. All three channels must be high: the arc colour #d3137d has
            // red 211 but green 19, so it is not counted.
            n += c.red() > 200 && c.green() > 200 && c.blue() > 200;
        }
    return n;
}
} // namespace

// Qt Test runs the private slots, and a slot ending in _data fills the rows for the slot of the
// same name. Widgets are built inside each test, so siteBase is the one value set for them all.
class TestLoading : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The overlay test expects a help address that starts with this base, so it must be set before
    // any test runs.
    void initTestCase() { siteBase = QStringLiteral("www.tarsilo.test/en"); }

    // Read as sixteenths of a degree, Qt's arc unit, the span grows from 45 degrees (720) at v = 0
    // to 315 (5040) at v = 1 and shrinks back to 45 at v = 2. The first number in a start value is
    // half the elapsed time, the second the turn that belongs to v.
    void arcAngles_data() {
        QTest::addColumn<double>("v");
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("span");
        // start = -(T/2) - trunc(r * 16), span = trunc(a * -16)
        QTest::newRow("begin") << 0.0 << qint64(0) << 0 << -720;
        QTest::newRow("quarter") << 0.5 << qint64(500) << -250 - 1800 << -2880;
        QTest::newRow("longest") << 1.0 << qint64(1000) << -500 - 3600 << -5040;
        QTest::newRow("shrinking") << 1.5 << qint64(1500) << -750 - 7560 << -2880;
        QTest::newRow("end of loop") << 2.0 << qint64(2000) << -1000 - 11520 << -720;
        // Both parts lose their fraction: 4001 / 2 gives 2000. The turn of 3.6 becomes 3, and the
        // span of 724.32 becomes 724.
        QTest::newRow("odd elapsed truncates") << 0.001 << qint64(4001) << -2000 - 3 << -724;
        // The elapsed part is not reset when v starts again at 0, so the arc begins at -3000 here
        // and not at 0 as in the first loop.
        QTest::newRow("second loop drifts") << 0.0 << qint64(6000) << -3000 << -720;
    }

    void arcAngles() {
        QFETCH(double, v);
        QFETCH(qint64, elapsed);
        QFETCH(int, start);
        QFETCH(int, span);
        const auto angles = Spinner::ArcAngles(v, elapsed);
        QCOMPARE(angles.first, start);
        QCOMPARE(angles.second, span);
    }

    void progress_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("label");
        QTest::newRow("0 spins without text") << 0.0 << true << QString();
        QTest::newRow("0.5 shows 50%") << 0.5 << true << "50%";
        // 0.125 is exact in binary, so 12.5 is a true half: rounding to the even neighbour would
        // give 12%.
        QTest::newRow("0.125 rounds half up") << 0.125 << true << "13%";
        QTest::newRow("0.994") << 0.994 << true << "99%";
        QTest::newRow("1 disappears") << 1.0 << false << QString();
        QTest::newRow("above 1 disappears") << 1.5 << false << QString();
    }

    void progress() {
        QFETCH(double, x);
        QFETCH(bool, visible);
        QFETCH(QString, label);
        QWidget parent;
        // The black background keeps the surroundings out of the white pixel count, which must be
        // 0 when there is no label.
        parent.setStyleSheet(QStringLiteral("background: #000"));
        auto* load = new Spinner(80, 9, 14, QColor(QStringLiteral("#d3137d")), QColor(Qt::black), &parent);
        parent.show();
        QCOMPARE(load->size(), QSize(91, 91));
        // The parent is already shown, so a child left alone would be visible by now. The spinner
        // has to hide itself until it gets a progress value.
        QVERIFY(load->isHidden());
        load->SetProgress(x);
        QCOMPARE(load->isVisible(), visible);
        QCOMPARE(load->Spinning(), visible);
        if (visible) {
            QCOMPARE(load->Label(), label);
            // The percentage is white in the middle; the arc is never white.
            QCOMPARE(whitePixels(load) > 0, !label.isEmpty());
        }
    }

    void restartsAfterHiding() {
        Spinner load(12, 2, 0, Qt::white);
        load.SetProgress(0);
        QVERIFY(load.Spinning());
        load.SetProgress(1);
        QVERIFY(!load.Spinning());
        QVERIFY(load.isHidden());
        // The restart comes with a value in the middle, as showing again must not depend on
        // passing through 0.
        load.SetProgress(0.2);
        QVERIFY(load.Spinning());
        QVERIFY(!load.isHidden());
    }

    void overlay_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("spinner only") << QString();
        QTest::newRow("with status") << QStringLiteral("The network is slow");
    }

    void overlay() {
        QFETCH(QString, text);
        QTranslator english;
        QVERIFY(english.load(QStringLiteral(":/qm/English")));
        // The translator goes in before the overlay is built, since a text looked up during
        // construction would miss one installed later.
        QCoreApplication::installTranslator(&english);
        RecordingPlatform platform;
        QWidget area;
        area.resize(600, 400);
        auto* load = new LoadingOverlay(&area);
        load->setGeometry(0, 0, 600, 400);
        area.show();
        QVERIFY(load->isHidden());

        load->ShowLoading(0.25, text);
        QVERIFY(load->isVisible());
        QVERIFY(load->load()->isVisible());
        QCOMPARE(load->load()->Label(), QStringLiteral("25%"));
        // The status text alone decides whether the status and the help link show. The help
        // caption is compared in both rows, so it has to be set even while hidden.
        QCOMPARE(load->status()->isVisible(), !text.isEmpty());
        QCOMPARE(load->help()->isVisible(), !text.isEmpty());
        QCOMPARE(load->status()->text(), text);
        QCOMPARE(load->help()->text(), QStringLiteral("Network Help"));
        // The panel stays centred and within 350 x 210.
        QWidget* panel = load->load()->parentWidget();
        QVERIFY(panel->width() <= 350 && panel->height() <= 210);
        // QRect rounds its centre down, to (299, 199) here. A panel of 350 x 210 at (125, 95) has
        // the same centre, so the comparison holds without a tolerance.
        QCOMPARE(panel->geometry().center(), QRect(0, 0, 600, 400).center());
        if (!text.isEmpty()) {
            QTest::mouseClick(load->help(), Qt::LeftButton);
            QCOMPARE(platform.opened, QStringList(QStringLiteral("https://www.tarsilo.test/en/player/")));
        }

        // Full progress has to stop the spinner as well as hide the overlay, otherwise its
        // animation would go on unseen.
        load->ShowLoading(1);
        QVERIFY(load->isHidden());
        QVERIFY(!load->load()->Spinning());
        // Shown again after hiding; a second hide is harmless.
        load->ShowLoading(0);
        QVERIFY(load->isVisible());
        load->Hide();
        load->Hide();
        QVERIFY(load->isHidden());
        QCoreApplication::removeTranslator(&english);
    }

    void busyButton() {
        BusyButton button(QStringLiteral("Submit"));
        button.resize(200, 40);
        button.show();
        QSignalSpy clicked(&button, &BusyButton::Clicked);
        QVERIFY(button.load()->isHidden());

        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);

        button.SetBusy(true);
        QVERIFY(button.load()->isVisible());
        QVERIFY(button.load()->Spinning());
        // While busy, the left click must be swallowed and not kept for later: the count stays at
        // 1 here and reaches only 2 after the next click below.
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::RightButton);
        QCOMPARE(clicked.count(), 1);

        button.SetBusy(false);
        QVERIFY(button.load()->isHidden());
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 2);
    }

    // Only a press and release in place is a click: not a release outside the
    // button, nor one after the button was carried along under the pointer
    // (a kinetic scroll that started on it), nor another mouse button.
    void busyButtonClickInPlace_data() {
        QTest::addColumn<int>("buttonCode");   // a Qt::MouseButton
        QTest::addColumn<QPoint>("releaseAt"); // where the release lands, in the button
        QTest::addColumn<int>("carried");      // how far the button moved meanwhile
        QTest::addColumn<int>("clicks");
        QTest::newRow("in place") << int(Qt::LeftButton) << QPoint(100, 20) << 0 << 1;
        QTest::newRow("small shake") << int(Qt::LeftButton) << QPoint(102, 21) << 0 << 1;
        QTest::newRow("released outside") << int(Qt::LeftButton) << QPoint(260, 20) << 0 << 0;
        // The release point is relative to the button after its move. Press and release are both
        // at (100, 20) in the button, but at (120, 40) and (120, 80) in the window, so comparing
        // local positions alone would take this for a click.
        QTest::newRow("carried by a scroll") << int(Qt::LeftButton) << QPoint(100, 20) << 40 << 0;
        QTest::newRow("right button") << int(Qt::RightButton) << QPoint(100, 20) << 0 << 0;
    }
    void busyButtonClickInPlace() {
        QFETCH(int, buttonCode);
        const auto button = Qt::MouseButton(buttonCode);
        QFETCH(QPoint, releaseAt);
        QFETCH(int, carried);
        QFETCH(int, clicks);
        QWidget window;
        window.resize(400, 200);
        auto* b = new BusyButton(QStringLiteral("End Exam"), &window);
        b->setGeometry(20, 20, 200, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicked(b, &BusyButton::Clicked);
        QWindow* handle = window.windowHandle();
        const QPoint pressAt = b->mapTo(&window, QPoint(100, 20));
        // The press has to land on the button or on one of its children. Without this check the
        // rows that expect no click would pass even if the button was missed.
        QWidget* hit = QApplication::widgetAt(window.mapToGlobal(pressAt));
        QVERIFY(hit == b || b->isAncestorOf(hit));
        // The events go to the window and not to the button, so Qt picks the receiver itself and
        // still sends the release to the pressed widget when it falls outside.
        QTest::mousePress(handle, button, Qt::NoModifier, pressAt);
        b->move(b->pos() + QPoint(0, carried));
        // mapTo runs after the move, so the release follows the button to its new place.
        QTest::mouseRelease(handle, button, Qt::NoModifier, b->mapTo(&window, releaseAt));
        QCOMPARE(clicked.count(), clicks);
    }
};

TARSILO_TEST_MAIN(TestLoading)
#include "tst_loading.moc"
