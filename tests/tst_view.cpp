// The playback view's widgets under the offscreen platform: time label, volume
// icon and mute, rate labels, the seek bar's refusal, pinning, chapter
// segments and tips, the foot and head bars, the playback area's surface
// rectangle, views and idle rule, and who frees the video frames.
#include "TestMain.h"
#include "ViewFrames.h"
#include "ViewTestPlatform.h"
#include "view/ErrorOverlay.h"
#include "view/LoadingOverlay.h"
#include "widgets/IconButton.h"
#include "course/ExamOverlay.h"
#include "course/TextOverlay.h"
#include "store/AppGlobals.h"
#include "view/TimeLabel.h"
#include "view/PosterView.h"
#include "store/Settings.h"
#include "view/CpuSurface.h"
#include "view/GlSurface.h"
#include "view/FootBar.h"
#include "view/VolumeControl.h"
#include "view/HeadBar.h"
#include "view/IdleScreen.h"
#include "view/PlaybackArea.h"
#include "view/RateControl.h"
#include "view/BarSlider.h"

#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolTip>
#include <QTranslator>
#include <QtTest>

namespace {
// The type string is derived from the audio flag, so the two cannot disagree. Chapters are left
// empty; a test that needs them fills row.chapters itself.
CourseRow MediaItem(const QString& name, int duration, bool audio = false, const QString& img = {}) {
    CourseRow row;
    row.name = name;
    row.duration = duration;
    row.audio = audio;
    row.img = img;
    row.type = audio ? QStringLiteral("aud") : QStringLiteral("vid");
    return row;
}

// Starts are in seconds and ascending. With the 180 s duration the callers use, each chapter
// covers exactly one third, which puts the marks at round pixels on a 300-pixel bar.
QVector<CourseChapter> ThreeChapters() {
    return {{QStringLiteral("Opening"), 0}, {QStringLiteral("Middle"), 60}, {QStringLiteral("Closing"), 120}};
}

// QIcon has no equality operator, so icons are compared as rendered images. Both sides of a
// comparison must be rendered at the same size.
QImage IconImage(const QIcon& icon, int size) {
    return icon.pixmap(size, size).toImage();
}
// Gives the expected side of an icon comparison by rendering the named resource the same way as
// the icon taken from the button.
QImage ResourceIcon(const QString& name, int size) {
    return IconImage(QIcon(QStringLiteral(":/img/") + name + QStringLiteral(".svg")), size);
}

// Sum of alpha over an icon rendered at 48 x 48.
qint64 Coverage(const QIcon& icon) {
    // A fixed pixel format makes the alpha readable the same way whatever format the pixmap came
    // in.
    const QImage img = icon.pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
    qint64 sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            sum += qAlpha(img.pixel(x, y));
    return sum;
}

// The image has no alpha channel and the callers save it as PNG, which is lossless, so a test can
// later compare a pixel with the exact colour. A failed QVERIFY here leaves this helper but not
// the test that called it; that test is marked failed and runs on.
void SavePicture(const QString& path, QColor color) {
    QImage img(64, 64, QImage::Format_RGB32);
    img.fill(color);
    QVERIFY(img.save(path));
}
} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data supplies rows. Tests build their own widgets on the stack, so little carries over between
// them. What does is process-wide: siteBase, openGLAvailable, the Settings instance, the installed
// translator and the tool tip. A test that changes one of the last four puts it back at its end.
class TestView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the other tests. The base has neither scheme nor closing slash; headButtons
    // expects the opened address to have both.
    void initTestCase() { siteBase = QStringLiteral("www.tarsilo.test/en"); }

    // --- time label ---
    void timeText_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("duration");
        QTest::addColumn<bool>("remaining");
        QTest::addColumn<QString>("text");
        // The duration alone picks the layout, and the position is padded to match it. Below 60 s
        // both sides are two-digit seconds, so 3 becomes "03".
        QTest::newRow("45 s at 3") << 3 << 45 << false << "03/45";
        QTest::newRow("59 s at 0") << 0 << 59 << false << "00/59";
        // From 60 s a minutes field appears, one digit wide while the duration is below ten
        // minutes.
        QTest::newRow("60 s at 5") << 5 << 60 << false << "0:05/1:00";
        QTest::newRow("125 s at its end") << 125 << 125 << false << "2:05/2:05";
        // Remaining mode shows duration minus position with a minus sign: 599 - 100 = 499 s, which
        // is 8 min 19 s. The right side does not change.
        QTest::newRow("599 s remaining") << 100 << 599 << true << "-8:19/9:59";
        // At 600 s the duration needs two minute digits, so the position gets them too: 61 s reads
        // "01:01" and not "1:01". The text keeps its field widths during play.
        QTest::newRow("600 s at 61") << 61 << 600 << false << "01:01/10:00";
        QTest::newRow("3599 s at 3598") << 3598 << 3599 << false << "59:58/59:59";
        // 3600 s is the first duration with an hours field, and even position 0 then shows all
        // three fields.
        QTest::newRow("3600 s at 0") << 0 << 3600 << false << "0:00:00/1:00:00";
        QTest::newRow("4000 s at 1") << 1 << 4000 << false << "0:00:01/1:06:40";
        // 4000 - 1 = 3999 s, that is 3600 + 6 * 60 + 39.
        QTest::newRow("4000 s at 1 remaining") << 1 << 4000 << true << "-1:06:39/1:06:40";
        // With ten hours or more the hours field has two digits: 36000 s is 10 h and 39600 s is 11
        // h.
        QTest::newRow("11 h") << 36000 << 39600 << false << "10:00:00/11:00:00";
    }

    void timeText() {
        QFETCH(int, position);
        QFETCH(int, duration);
        QFETCH(bool, remaining);
        QFETCH(QString, text);
        QCOMPARE(TimeLabel::Text(position, duration, remaining), text);
    }

    // The mode belongs to the label and not to one text: it must survive a new position, and the
    // second press must return to elapsed time. The press alone flips it, since no release is
    // sent.
    void timePressFlips() {
        TimeLabel time;
        time.show();
        time.SetDuration(4000);
        time.SetPosition(1);
        QCOMPARE(time.text(), QStringLiteral("0:00:01/1:06:40"));
        QTest::mousePress(&time, Qt::LeftButton);
        QCOMPARE(time.text(), QStringLiteral("-1:06:39/1:06:40"));
        time.SetPosition(2); // stays in remaining mode
        QCOMPARE(time.text(), QStringLiteral("-1:06:38/1:06:40"));
        QTest::mousePress(&time, Qt::LeftButton);
        QCOMPARE(time.text(), QStringLiteral("0:00:02/1:06:40"));
    }

    // --- volume ---
    void gainOpacities_data() {
        QTest::addColumn<int>("volume");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("second");
        // Written values; the renderer clamps them to 0..1.
        QTest::newRow("0") << 0 << -1.0 << -1.0;
        // Above zero the first value is volume / 50 and the second is one less: 75 gives 1.5 and
        // 0.5. Volume 0 is a case of its own, because the formula would give 0 for the first value
        // where -1 is expected.
        QTest::newRow("25") << 25 << 0.5 << -0.5;
        QTest::newRow("50") << 50 << 1.0 << 0.0;
        QTest::newRow("75") << 75 << 1.5 << 0.5;
        QTest::newRow("100") << 100 << 2.0 << 1.0;
    }

    void gainOpacities() {
        QFETCH(int, volume);
        QFETCH(double, first);
        QFETCH(double, second);
        QFile file(QStringLiteral(":/img/volume.svg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString svg = QString::fromUtf8(VolumeControl::IconSvg(file.readAll(), volume));
        // The pattern takes the values in document order, so found[0] must belong to the element
        // that fades in first. Moving the elements in the SVG, or writing the style without the
        // space or the semicolon, breaks the match.
        QRegularExpression re(QStringLiteral("opacity: ([-0-9.]+);"));
        QStringList found;
        for (auto it = re.globalMatch(svg); it.hasNext();)
            found << it.next().captured(1);
        // This check also guards the two index accesses that follow.
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].toDouble(), first);
        QCOMPARE(found[1].toDouble(), second);
        // Shortest decimal form: "0.5", "2", "-1".
        QCOMPARE(found[0], QString::number(first, 'g', QLocale::FloatingPointShortest));
    }

    // Checks the rendered result where gainOpacities checks the written values, so it also shows
    // that the renderer honours the opacities and that the button gets a new icon at each step.
    void gainIconFades() {
        VolumeControl gain;
        QVector<qint64> coverage;
        // After clamping, 25 shows the first wave at half opacity, 50 shows it in full and 100
        // adds the second in full. Each volume therefore has strictly more alpha than the one
        // before.
        for (int v : {0, 25, 50, 100}) {
            gain.Step(v, false);
            coverage << Coverage(gain.button()->icon());
        }
        // More of the waves shows at every step; the speaker alone at 0.
        QVERIFY2(coverage[0] < coverage[1] && coverage[1] < coverage[2] && coverage[2] < coverage[3],
                 qPrintable(QStringLiteral("%1 %2 %3 %4")
                                .arg(coverage[0])
                                .arg(coverage[1])
                                .arg(coverage[2])
                                .arg(coverage[3])));
    }

    // A click at a non-zero volume goes to 0, and a click at 0 goes to the fixed volume 50. The
    // volume before muting is not remembered.
    void muteCycle() {
        VolumeControl gain;
        gain.show();
        QCOMPARE(gain.Value(), 50);
        QSignalSpy changed(&gain, &VolumeControl::Changed);
        // With false as second argument Step sets the volume; with true it adds to it.
        gain.Step(80, false);
        QTest::mouseClick(gain.button(), Qt::LeftButton);
        QCOMPARE(gain.Value(), 0);
        QTest::mouseClick(gain.button(), Qt::LeftButton);
        QCOMPARE(gain.Value(), 50); // not back to 80
        QTest::mouseClick(gain.button(), Qt::LeftButton);
        QCOMPARE(gain.Value(), 0);
        // The four changes are 50 to 80, 80 to 0, 0 to 50 and 50 to 0.
        QCOMPARE(changed.count(), 4);
        QCOMPARE(changed.last().at(0).toInt(), 0);
        // Both kinds of step are clamped to 0..100: 0 - 5 stays at 0, and a set value of 150
        // becomes 100.
        gain.Step(-5, true);
        QCOMPARE(gain.Value(), 0);
        gain.Step(150, false);
        QCOMPARE(gain.Value(), 100);
    }

    void gainWidensOnHover() {
        QWidget parent;
        // The parent owns the control and deletes it at the end of the test. As a child it becomes
        // visible together with the parent.
        auto* gain = new VolumeControl(&parent);
        parent.show();
        QCOMPARE(gain->width(), 42);
        QVERIFY(gain->slider()->isHidden());
        // Enter and leave are sent by hand, so the result does not depend on where the pointer is.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(gain, &enter);
        QCOMPARE(gain->width(), 170);
        QVERIFY(!gain->slider()->isHidden());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(gain, &leave);
        QCOMPARE(gain->width(), 42);
        QVERIFY(gain->slider()->isHidden());
    }

    // --- rate ---
    void rateLabels_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("label");
        // The rate is 0.5 + step / 10, always written with one decimal: step 5 gives 0.5 + 0.5 =
        // "1.0x" and step 35 gives 0.5 + 3.5 = "4.0x".
        QTest::newRow("0") << 0 << "0.5x";
        QTest::newRow("5") << 5 << "1.0x";
        QTest::newRow("10") << 10 << "1.5x";
        QTest::newRow("15") << 15 << "2.0x";
        QTest::newRow("35") << 35 << "4.0x";
    }

    void rateLabels() {
        QFETCH(int, step);
        QFETCH(QString, label);
        QCOMPARE(RateControl::RateText(step), label);
    }

    // Steps are clamped to 0..35, and the control starts at 5, which is normal speed. The values
    // run 5, 6, 5, 35 (from 99) and 0 (from 5 - 40 after clamping to 35), so every call changes
    // the value and sends one signal.
    void rateSteps() {
        RateControl rate;
        QCOMPARE(rate.Value(), 5);
        QCOMPARE(rate.label()->text(), QStringLiteral("1.0x"));
        QCOMPARE(rate.size(), QSize(36, 40));
        QSignalSpy changed(&rate, &RateControl::Changed);
        rate.Step(1, true);
        rate.Step(-1, true);
        rate.Step(99, false);
        QCOMPARE(rate.Value(), 35);
        // From 35 a step of -40 would give -5, which is clamped to 0.
        rate.Step(-40, true);
        QCOMPARE(rate.Value(), 0);
        QCOMPARE(changed.count(), 4);
    }

    // --- seek bar ---
    void sliderRefusesBeyondAvailable() {
        // At 400 pixels for a range of 100, one unit is 4 pixels wide, and an available share of
        // 0.5 ends at pixel 200.
        BarSlider slider;
        slider.resize(400, 20);
        slider.setRange(0, 100);
        slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slider));
        slider.SetAvailable(0.5);
        QSignalSpy moved(&slider, &BarSlider::valueChanged);

        // A click on the right half does nothing.
        QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(300, 10));
        // The limit itself is refused too: pixel 200 is the first one beyond the available part.
        QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(200, 10));
        QCOMPARE(slider.value(), 0);
        QCOMPARE(moved.count(), 0);

        // A click on the left half jumps there.
        QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(100, 10));
        // Pixel 100 stands for 100 / 4 = 25. The tolerance leaves room for the way the handle's
        // width enters the conversion.
        QVERIFY2(qAbs(slider.value() - 25) <= 3, qPrintable(QString::number(slider.value())));

        // Dragging stops at the middle.
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(100, 10));
        // The event is built by hand so that it reports the left button as held during the move,
        // which is what makes it a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(390, 10), slider.mapToGlobal(QPoint(390, 10)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&slider, &move);
        // Unlike a refused click, a drag beyond the limit still moves the handle, but no further
        // than the limit. Pixel 390 would be about 97; the value must end near 50 and never above
        // it.
        QVERIFY2(slider.value() >= 46 && slider.value() <= 50, qPrintable(QString::number(slider.value())));
        // The release comes at the far position as well, and must not carry the value past the
        // limit after the drag has stopped there.
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(390, 10));
        QVERIFY(slider.value() <= 50);
    }

    void chapterSegments() {
        // 300 pixels for 180 s make 5 pixels per 3 s, so the marks at 60 s and 120 s fall at
        // pixels 100 and 200. Each gap takes the pixel before the mark and the mark's own pixel.
        BarSlider slider;
        slider.resize(300, 20);
        slider.setRange(0, 180);
        slider.SetChapters(ThreeChapters());
        slider.SetAvailable(0.6); // up to pixel 180
        slider.setValue(90);      // played up to pixel 150
        slider.show();
        // The image is in device pixels, so the coordinates below hold at a device pixel ratio of
        // 1.
        const QImage img = slider.grab().toImage();
        // The colours are read from the slider, so a change of palette does not break the test as
        // long as the colours stay distinct.
        const QColor groove = slider.grooveColor();
        const QColor available = slider.availableColor();
        const QColor played = slider.playedColor();
        // The bar is two rows high around the middle: rows 9 and 10 at a height of 20.
        for (int y : {slider.height() / 2 - 1, slider.height() / 2}) {
            auto at = [&](int x) { return img.pixelColor(x, y); };
            // The mark at 0 s leaves pixel 0 empty.
            QVERIFY(at(0) != groove && at(0) != played && at(0) != available);
            // Pixels 1 and 98 are the two ends of the first segment, next to the empty pixel 0 and
            // the gap at 99.
            QCOMPARE(at(1), played);
            QCOMPARE(at(98), played);
            // 2-pixel gaps at one third and two thirds.
            for (int gap : {99, 100, 199, 200})
                QVERIFY2(at(gap) != played && at(gap) != available && at(gap) != groove,
                         qPrintable(QString::number(gap)));
            QCOMPARE(at(101), played);
            QCOMPARE(at(140), played); // the handle sits around 150
            // 0.6 * 300 = 180, so 179 is the last available pixel and 180 the first of plain
            // groove. The colour changes there although no chapter starts, because the available
            // part may end inside a segment.
            QCOMPARE(at(160), available);
            QCOMPARE(at(179), available);
            QCOMPARE(at(180), groove);
            QCOMPARE(at(198), groove);
            QCOMPARE(at(201), groove);
            QCOMPARE(at(299), groove);
        }
        // Rows above and below stay untouched.
        QVERIFY(img.pixelColor(50, slider.height() / 2 - 2) != played);
        QVERIFY(img.pixelColor(50, slider.height() / 2 + 1) != played);
    }

    void chapterTips_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<QString>("title");
        QTest::newRow("first segment") << 50 << "Opening";
        QTest::newRow("second segment") << 150 << "Middle";
        QTest::newRow("third segment") << 250 << "Closing";
        // Pixel 98 stands for 98 * 180 / 300 = 58.8 s, still before the chapter that starts at 60
        // s.
        QTest::newRow("just before the second mark") << 98 << "Opening";
    }

    void chapterTips() {
        QFETCH(int, x);
        QFETCH(QString, title);
        BarSlider slider;
        slider.resize(300, 20);
        slider.setRange(0, 180);
        slider.SetChapters(ThreeChapters());
        slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slider));
        // Sending the help event directly avoids waiting for the hover delay.
        QHelpEvent tip(QEvent::ToolTip, QPoint(x, 10), slider.mapToGlobal(QPoint(x, 10)));
        QVERIFY(QCoreApplication::sendEvent(&slider, &tip));
        QCOMPARE(QToolTip::text(), title);
        // ChapterAt must give the same title as the tip for the same pixel.
        QCOMPARE(slider.ChapterAt(x), title);
        // The tip is shared by the whole application, so it is hidden before the next row runs; a
        // title left over could otherwise pass for a new one.
        QToolTip::hideText();
    }

    // --- foot bar ---
    void footFollowsPlay() {
        FootBar foot;
        foot.resize(800, 125);
        foot.show();
        CourseRow row = MediaItem(QStringLiteral("Lesson one"), 180);
        row.chapters = ThreeChapters();
        // The spy is attached before SetMedia, so the later count of 0 also covers the reset of
        // range and value when an item is loaded.
        QSignalSpy seek(&foot, &FootBar::Seek);
        foot.SetMedia(row);
        QCOMPARE(foot.slider()->maximum(), 180);
        QCOMPARE(foot.slider()->value(), 0);
        QCOMPARE(foot.slider()->Available(), 0.0);
        // The comparison uses the end of the text because a direction mark stands before the
        // title.
        QVERIFY(foot.title()->text().endsWith(QStringLiteral("Lesson one")));
        // Loading an item leaves the chapter label hidden, even though the first chapter starts at
        // 0; it waits for a position report.
        QVERIFY(foot.chapter()->isHidden());
        QCOMPARE(foot.time()->text(), QStringLiteral("0:00/3:00"));

        // The foot bar takes seconds and hands the slider a share of the duration: 90 / 180 = 0.5.
        foot.SetAvailable(90);
        QCOMPARE(foot.slider()->Available(), 0.5);
        foot.SetPosition(65);
        QCOMPARE(foot.slider()->value(), 65);
        QCOMPARE(foot.time()->text(), QStringLiteral("1:05/3:00"));
        QVERIFY(!foot.chapter()->isHidden());
        QVERIFY(foot.chapter()->text().endsWith(QStringLiteral("Middle")));
        foot.SetPosition(5);
        QVERIFY(foot.chapter()->text().endsWith(QStringLiteral("Opening")));
        QCOMPARE(seek.count(), 0); // position reports are not seeks

        // While the handle is held, reports do not move it.
        foot.slider()->setSliderDown(true);
        emit foot.slider()->sliderPressed();
        QVERIFY(foot.Dragging());
        // During a drag the report splits: the time label follows to 40 s while the handle stays
        // at 5, where the user holds it.
        foot.SetPosition(40);
        QCOMPARE(foot.slider()->value(), 5);
        QCOMPARE(foot.time()->text(), QStringLiteral("0:40/3:00"));
        emit foot.slider()->sliderReleased();
        foot.slider()->setSliderDown(false);
        QVERIFY(!foot.Dragging());

        // A user move is a seek.
        foot.slider()->setValue(30);
        // A slider change that does not come from SetPosition or SetMedia counts as the user's.
        // The count covers the whole test, so pressing and releasing the handle without moving it
        // sent no seek.
        QCOMPARE(seek.count(), 1);
        QCOMPARE(seek.last().at(0).toInt(), 30);

        // Before the first chapter the label hides.
        CourseRow late = MediaItem(QStringLiteral("Late chapters"), 100);
        late.chapters = {{QStringLiteral("Later"), 50}};
        foot.SetMedia(late);
        foot.SetPosition(10);
        QVERIFY(foot.chapter()->isHidden());
        // A chapter's start belongs to it, so the label appears at exactly 50 s.
        foot.SetPosition(50);
        QVERIFY(!foot.chapter()->isHidden());

        // Available with an empty range is 0.
        foot.SetMedia(MediaItem(QStringLiteral("Empty"), 0));
        // A duration of 0 would make the share 10 / 0; the foot bar must give 0 instead.
        foot.SetAvailable(10);
        QCOMPARE(foot.slider()->Available(), 0.0);
    }

    void footPlayIconAndElision() {
        FootBar foot;
        // The button shows what a click will do and not the current state: pause while playing,
        // play while paused.
        foot.SetPlaying(true);
        QCOMPARE(IconImage(foot.playButton()->icon(), 20), ResourceIcon(QStringLiteral("pause"), 20));
        foot.SetPlaying(false);
        QCOMPARE(IconImage(foot.playButton()->icon(), 20), ResourceIcon(QStringLiteral("play"), 20));

        // Two hundred wide letters cannot fit, which forces the title to be shortened.
        foot.SetMedia(MediaItem(QString(200, QLatin1Char('W')), 10));
        const QString title = foot.title()->text();
        // The first character is a right-to-left mark (U+200F) or a left-to-right mark (U+200E),
        // and either is accepted here. U+2026 at the end is the ellipsis.
        QVERIFY(title.at(0) == QChar(0x200F) || title.at(0) == QChar(0x200E));
        QVERIFY(title.endsWith(QChar(0x2026)));
        // The direction mark is left out of the measurement, so the 300 pixels apply to the
        // visible text.
        QVERIFY(foot.title()->fontMetrics().horizontalAdvance(title.mid(1)) <= 300);
    }

    // --- head bar ---
    void headWindowState_data() {
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<bool>("norm");
        QTest::addColumn<bool>("max");
        QTest::addColumn<bool>("full");
        // The rule behind the rows: "norm" shows when the window is maximized or full screen,
        // "max" when it is not maximized, and "full" when it is not full screen. Both flags can be
        // set at once, which leaves "norm" alone.
        QTest::newRow("normal") << false << false << false << true << true;
        QTest::newRow("maximized") << true << false << true << false << true;
        QTest::newRow("full screen") << false << true << true << true << false;
        QTest::newRow("both") << true << true << true << false << false;
    }

    void headWindowState() {
        QFETCH(bool, maximized);
        QFETCH(bool, fullScreen);
        QFETCH(bool, norm);
        QFETCH(bool, max);
        QFETCH(bool, full);
        HeadBar head;
        QVERIFY(head.normButton()->isHidden());
        head.SetWindowState(maximized, fullScreen);
        // The head bar is never shown in this test, so isVisible would be false for all buttons.
        // isHidden reads each button's own state.
        QCOMPARE(!head.normButton()->isHidden(), norm);
        QCOMPARE(!head.maxButton()->isHidden(), max);
        QCOMPARE(!head.fullButton()->isHidden(), full);
    }

    void headButtons() {
        RecordingPlatform platform;
        HeadBar head;
        head.resize(800, 70);
        head.show();
        head.SetWindowState(true, false); // show "norm" so it can be clicked
        QSignalSpy pin(&head, &HeadBar::Pin), min(&head, &HeadBar::Minimize), max(&head, &HeadBar::Maximize),
            norm(&head, &HeadBar::Normalize), full(&head, &HeadBar::FullScreen), exit(&head, &HeadBar::Exit);
        // The normal state shows the maximize and full screen buttons, which the loop clicks. The
        // normalize button is hidden in this state, so it gets its click after the next state
        // change.
        head.SetWindowState(false, false);
        // The casts give the list one element type, which a braced list in a range loop needs.
        for (QPushButton* b :
             {static_cast<QPushButton*>(head.pinButton()), static_cast<QPushButton*>(head.minButton()),
              static_cast<QPushButton*>(head.maxButton()), static_cast<QPushButton*>(head.fullButton()),
              static_cast<QPushButton*>(head.closeButton())})
            QTest::mouseClick(b, Qt::LeftButton);
        head.SetWindowState(true, false);
        QTest::mouseClick(head.normButton(), Qt::LeftButton);
        // A count of exactly 1 also shows that no button sets off another button's signal.
        for (QSignalSpy* s : {&pin, &min, &max, &norm, &full, &exit})
            QCOMPARE(s->count(), 1);

        head.SetPinned(true);
        QCOMPARE(IconImage(head.pinButton()->icon(), 16), ResourceIcon(QStringLiteral("pin_on"), 16));
        head.SetPinned(false);
        QCOMPARE(IconImage(head.pinButton()->icon(), 16), ResourceIcon(QStringLiteral("pin"), 16));

        // The title button sends no signal that is checked here; its click opens the site through
        // the platform object, which has to exist by then.
        QTest::mouseClick(head.titleButton(), Qt::LeftButton);
        QCOMPARE(platform.opened, QStringList(QStringLiteral("https://www.tarsilo.test/en/")));
    }

    // --- playback area ---
    void videoRect_data() {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QSize>("video");
        QTest::addColumn<QRect>("rect");
        // The width limits: 1000 * 720 / 1280 = 562.5, rounded to 563. The rest is split evenly,
        // and (1000 - 563) / 2 = 218.5 is cut to 218.
        QTest::newRow("tall area") << QSize(1000, 1000) << QSize(1280, 720) << QRect(0, 218, 1000, 563);
        // The height limits: 500 * 1280 / 720 = 888.9, rounded to 889, with (2000 - 889) / 2 =
        // 555.5 cut to 555 on the left.
        QTest::newRow("wide area") << QSize(2000, 500) << QSize(1280, 720) << QRect(555, 0, 889, 500);
        QTest::newRow("exact") << QSize(1280, 720) << QSize(1920, 1080) << QRect(0, 0, 1280, 720);
        // The same rule with a portrait video: 600 * 720 / 1280 = 337.5 becomes 338, and (900 -
        // 338) / 2 = 281.
        QTest::newRow("portrait video") << QSize(900, 600) << QSize(720, 1280) << QRect(281, 0, 338, 600);
    }

    void videoRect() {
        QFETCH(QSize, area);
        QFETCH(QSize, video);
        QFETCH(QRect, rect);
        QCOMPARE(PlaybackArea::VideoRect(area, video), rect);
    }

    // Reuses the rows of videoRect, so the static calculation and the real widget are held to the
    // same numbers.
    void surfaceRectInArea_data() { videoRect_data(); }

    void surfaceRectInArea() {
        QFETCH(QSize, area);
        QFETCH(QSize, video);
        QFETCH(QRect, rect);
        QTemporaryDir dir;
        PlaybackArea main;
        main.show();
        // SetCourse creates the surface, so it must come before Start and before any access
        // through surface(). The empty name means a course without a picture.
        main.SetCourse(QString(), dir.path());
        QVERIFY(main.surface());
        main.Start(MediaItem(QStringLiteral("Video"), 60), video.width(), video.height());
        // The resize comes after Start, so the area has to keep the video's size and lay the
        // surface out again by itself.
        main.resize(area);
        QCoreApplication::processEvents();
        QCOMPARE(main.surface()->Widget()->geometry(), rect);
        QVERIFY(main.surface()->Widget()->isVisible());
        // The bars follow the size.
        QCOMPARE(main.foot()->geometry(), QRect(0, area.height() - 125, area.width(), 125));
        QCOMPARE(main.head()->geometry(), QRect(0, 0, area.width(), 70));
        QCOMPARE(main.toggle()->pos(), QPoint(area.width() - 48, area.height() - 48));
        QCOMPARE(main.error()->geometry(), QRect(QPoint(0, 0), area));
    }

    void childrenInOrder() {
        PlaybackArea main;
        QTemporaryDir dir;
        main.SetCourse(QString(), dir.path());
        QList<QWidget*> order;
        // Qt keeps child widgets in stacking order, bottom first, and raise and lower move them
        // within this list. It therefore shows what covers what.
        for (QObject* o : main.children())
            if (auto* w = qobject_cast<QWidget*>(o)) order << w;
        // The surface lies beneath everything; the head bar (the frameless
        // window's close, minimise and move) above every overlay.
        QCOMPARE(order.size(), 10);
        // The surface is created by SetCourse, later than overlays such as the toggle that exist
        // from the start. A new child lands on top, so it has to be lowered explicitly.
        QCOMPARE(order.first(), main.surface()->Widget());
        QCOMPARE(order.mid(1, 3), (QList<QWidget*>{main.logo(), main.image(), main.load()}));
        QCOMPARE(order.mid(4), (QList<QWidget*>{main.exam(), main.text(), main.toggle(), main.error(),
                                                main.foot(), main.head()}));
        QCOMPARE(main.objectName(), QStringLiteral("main"));
        QCOMPARE(main.minimumSize(), QSize(250, 197));
    }

    void idleRule() {
        QTemporaryDir dir;
        PlaybackArea main;
        main.resize(800, 450);
        main.show();
        main.SetCourse(QString(), dir.path());
        main.Start(MediaItem(QStringLiteral("Video"), 60), 1280, 720);
        QVERIFY(main.foot()->isVisible());
        QVERIFY(main.head()->isVisible());

        // Activity(false) is one tick without input and Activity(true) reports input. Calling it
        // directly lets the test count ticks without waiting.
        main.Activity(false);
        main.Activity(false);
        QVERIFY(main.foot()->isVisible());
        QVERIFY(main.head()->isVisible());
        main.Activity(false); // the third tick
        QVERIFY(main.foot()->isHidden());
        QVERIFY(main.head()->isHidden());
        QCOMPARE(main.cursor().shape(), Qt::ArrowCursor); // not full screen
        // Further ticks after hiding must change nothing; in particular they must not bring the
        // bars back.
        main.Activity(false);
        main.Activity(false);
        QVERIFY(main.head()->isHidden());

        main.Activity(true); // the pointer moved
        QVERIFY(main.foot()->isVisible());
        QVERIFY(main.head()->isVisible());

        // Activity keeps resetting the count: ticks between activities never hide.
        for (int i = 0; i < 10; ++i) {
            // Twenty ticks pass in this loop, but never three in a row, so the bars stay.
            main.Activity(false);
            main.Activity(false);
            main.Activity(true);
        }
        QVERIFY(main.foot()->isVisible());

        // Without media the foot bar stays hidden; the head bar comes back.
        main.ShowIdle();
        for (int i = 0; i < 3; ++i)
            main.Activity(false);
        QVERIFY(main.head()->isHidden());
        // Input restores just the bars that suit the current view, so the area has to know whether
        // media is shown.
        main.Activity(true);
        QVERIFY(main.head()->isVisible());
        QVERIFY(main.foot()->isHidden());
    }

    void idlePointerInFullScreen() {
        QTemporaryDir dir;
        PlaybackArea main;
        // The pointer is blanked in full screen alone; idleRule checks that it stays an arrow in a
        // window.
        main.showFullScreen();
        QVERIFY(main.isFullScreen());
        main.SetCourse(QString(), dir.path());
        main.Start(MediaItem(QStringLiteral("Video"), 60), 1280, 720);
        for (int i = 0; i < 3; ++i)
            main.Activity(false);
        QCOMPARE(main.cursor().shape(), Qt::BlankCursor);
        main.Activity(true);
        QCOMPARE(main.cursor().shape(), Qt::ArrowCursor);
        // Start restores the pointer even after idling.
        for (int i = 0; i < 3; ++i)
            main.Activity(false);
        // A new item can start without any input, for example when the next one follows by itself,
        // so Start has to end the idle state on its own.
        main.Start(MediaItem(QStringLiteral("Next"), 60), 1280, 720);
        QCOMPARE(main.cursor().shape(), Qt::ArrowCursor);
        QVERIFY(main.head()->isVisible());
    }

    void views() {
        QTemporaryDir dir;
        // Two plain colours make it possible to tell from one pixel which picture the poster
        // shows.
        SavePicture(dir.filePath(QStringLiteral("course.png")), Qt::red);
        SavePicture(dir.filePath(QStringLiteral("item.png")), Qt::blue);
        PlaybackArea main;
        main.resize(800, 450);
        main.show();

        // Loading may be shown before any course is set, and it takes the place of the logo.
        main.ShowLoading(0);
        QVERIFY(main.logo()->isHidden());
        QVERIFY(main.load()->isVisible());
        // Setting the course ends the loading view and puts up the course picture.
        main.SetCourse(QStringLiteral("course.png"), dir.path());
        QVERIFY(main.load()->isHidden());
        QVERIFY(main.image()->isVisible());

        // A video item: the surface shows, the poster goes.
        main.ShowLoading(0.3, QStringLiteral("slow"));
        main.Start(MediaItem(QStringLiteral("Video"), 60), 640, 360);
        QVERIFY(main.MediaShown());
        QVERIFY(main.load()->isHidden());
        QVERIFY(main.image()->isHidden());
        QVERIFY(main.surface()->Widget()->isVisible());
        // Loading during play lies over the media view and does not end it. The next frame is the
        // sign that play goes on, so Frame takes it away.
        main.ShowLoading(0.5);
        QVERIFY(main.load()->isVisible());
        main.Frame(MakeRgbFrame(640, 360, [](int, int) { return 0xff102030u; }));
        QVERIFY(main.load()->isHidden());

        // An audio item with its own picture, then one without.
        main.Start(MediaItem(QStringLiteral("Audio"), 60, true, QStringLiteral("item.png")), 0, 0);
        QVERIFY(main.surface()->Widget()->isHidden());
        QVERIFY(main.image()->isVisible());
        // The item's own picture goes before the course picture; the next item has none and falls
        // back to the red one. The item file is looked up in the course directory.
        QCOMPARE(main.image()->Poster().toImage().pixelColor(5, 5), QColor(Qt::blue));
        main.Start(MediaItem(QStringLiteral("Audio"), 60, true), 0, 0);
        QCOMPARE(main.image()->Poster().toImage().pixelColor(5, 5), QColor(Qt::red));
        QVERIFY(main.foot()->isVisible());
        // The poster covers the head bar but its window buttons stay reachable.
        QWidget* close = main.head()->closeButton();
        // childAt returns the topmost child at a point, so this fails if the poster or another
        // overlay covers the button. The centre is first mapped to the area's coordinates.
        QCOMPARE(main.childAt(close->mapTo(&main, close->rect().center())), close);

        // The error view replaces everything.
        main.ShowError(11, 2);
        QVERIFY(!main.MediaShown());
        QVERIFY(main.error()->isVisible());
        QVERIFY(main.foot()->isHidden());
        QVERIFY(main.image()->isHidden());
        // Loading is also the way out of the error view, as when the user tries again.
        main.ShowLoading(0);
        QVERIFY(main.error()->isHidden());

        // The exam and text overlays come with the toggle.
        main.ShowExam(nullptr);
        QVERIFY(main.exam()->isVisible());
        QVERIFY(main.toggle()->isVisible());
        QVERIFY(main.load()->isHidden());
        // Exam and text exclude each other: showing one hides the other, while the toggle serves
        // both.
        main.ShowText(CourseRow());
        QVERIFY(main.exam()->isHidden());
        QVERIFY(main.text()->isVisible());

        main.ShowPoster();
        QVERIFY(main.text()->isHidden());
        QVERIFY(main.toggle()->isHidden());
        QVERIFY(main.image()->isVisible());
        QCOMPARE(main.image()->Poster().toImage().pixelColor(5, 5), QColor(Qt::red));

        main.ShowIdle();
        QVERIFY(main.logo()->isVisible());
        QVERIFY(main.image()->isHidden());
        QVERIFY(main.surface()->Widget()->isHidden());
    }

    void sideIcons_data() {
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<QString>("icon");
        // The direction matters while the panel is open; closed, both rows expect the same icon.
        QTest::newRow("closed") << false << false << "side";
        QTest::newRow("closed vertical") << false << true << "side";
        QTest::newRow("open beside") << true << false << "side_on";
        QTest::newRow("open below") << true << true << "side_on_v";
    }

    void sideIcons() {
        QFETCH(bool, open);
        QFETCH(bool, vertical);
        QFETCH(QString, icon);
        PlaybackArea main;
        // Starting from the opposite state makes the last call a real change, so the icon has to
        // be set again after the direction is known.
        main.SetSidePanel(!open);
        main.SetSidePanelVertical(vertical);
        main.SetSidePanel(open);
        QCOMPARE(IconImage(main.toggle()->icon(), 22), ResourceIcon(icon, 22));
        // The area's toggle and the foot bar's button stand for the same panel and must not drift
        // apart.
        QCOMPARE(IconImage(main.foot()->sideButton()->icon(), 22), ResourceIcon(icon, 22));
    }

    void englishTexts() {
        QTranslator english;
        QVERIFY(english.load(QStringLiteral(":/qm/English")));
        // The translator and the version are set before the area is built, so texts looked up
        // during construction already use them.
        QCoreApplication::installTranslator(&english);
        QCoreApplication::setApplicationVersion(QStringLiteral("5.3.3.33"));
        PlaybackArea main;
        QCOMPARE(main.toggle()->toolTip(), QStringLiteral("Toggle Slidebar"));
        QCOMPARE(main.foot()->sideButton()->toolTip(), QStringLiteral("Open Slidebar"));
        QCOMPARE(main.foot()->playButton()->toolTip(), QStringLiteral("Play/Pause"));
        QCOMPARE(main.foot()->gain()->button()->toolTip(), QStringLiteral("Mute/Unmute"));
        QCOMPARE(main.head()->pinButton()->toolTip(), QStringLiteral("Always on Top"));
        QCOMPARE(main.head()->closeButton()->toolTip(), QStringLiteral("Exit"));
        QStringList labels;
        // The labels are searched by text, so the version label may move within the idle screen.
        for (QLabel* l : main.logo()->findChildren<QLabel*>())
            labels << l->text();
        QVERIFY(labels.contains(QStringLiteral("Version 5.3.3.33")));
        // The translator lives on the stack and is taken out so that later tests get the
        // untranslated texts.
        QCoreApplication::removeTranslator(&english);
    }

    // --- frames ---
    void surfaceFreesFrames() {
        CpuSurface surface;
        surface.SetGeometry(QRect(0, 0, 64, 36));
        surface.show();
        AVFrame* first = MakeRgbFrame(64, 36, [](int, int) { return 0xffffffffu; });
        AVFrame* second = MakeRgbFrame(64, 36, [](int, int) { return 0xff000000u; });
        AVFrame* third = MakeRgbFrame(64, 36, [](int, int) { return 0xff000000u; });
        // The watches are made before the frames are handed over, because SetFrame passes
        // ownership to the surface and the frame pointers must not be used afterwards. held()
        // tells whether the picture's buffer is still alive.
        BufferWatch w1(first), w2(second), w3(third);
        surface.SetFrame(first);
        QVERIFY(w1.held());
        surface.SetFrame(second); // replaces and frees the first
        QVERIFY(!w1.held());
        QVERIFY(w2.held());
        // A size of 0 x 0 marks an item without video. It hides the surface but does not free the
        // frame; that waits for the next video item, the next frame or the destructor.
        surface.Start(0, 0); // audio: hidden, frame kept
        QVERIFY(surface.isHidden());
        QVERIFY(w2.held());
        surface.Start(64, 36); // a new video item: the old picture goes
        QVERIFY(!w2.held());
        QVERIFY(!surface.isHidden());
        surface.SetFrame(third);
        {
            // Created on the heap so that the test can destroy it at a chosen point and look at
            // the watch afterwards.
            auto* other = new CpuSurface;
            AVFrame* last = MakeRgbFrame(8, 8, [](int, int) { return 0u; });
            BufferWatch w4(last);
            other->SetFrame(last);
            QVERIFY(w4.held());
            delete other;
            QVERIFY(!w4.held()); // the destructor freed it
        }
        // The third frame is still with the first surface, which frees it when the test ends.
        QVERIFY(w3.held());
    }

    void areaFreesFramesWithoutSurface() {
        PlaybackArea main; // no course yet: no surface
        AVFrame* frame = MakeRgbFrame(8, 8, [](int, int) { return 0u; });
        BufferWatch w(frame);
        // Frame takes ownership even when there is nothing to draw on, so it must free the frame
        // itself or each one would leak.
        main.Frame(frame);
        QVERIFY(!w.held());
    }

    void surfaceFollowsSettingsAtCourseSetUp() {
        Settings settings;
        Settings::setInstance(&settings);
        QTemporaryDir dir;
        PlaybackArea main;
        main.SetCourse(QString(), dir.path());
        // A QPointer turns null when its widget is deleted, which tells a kept surface from a
        // replaced one.
        QPointer<QWidget> first = main.surface()->Widget();
        QVERIFY(dynamic_cast<CpuSurface*>(main.surface()));
        main.SetCourse(QString(), dir.path());
        QVERIFY(!first.isNull()); // same settings: kept

        // A change waits for the next course set-up.
        settings.vgpu = true;
        // Start must not swap the surface, even though the settings no longer match it.
        main.Start(MediaItem(QStringLiteral("Video"), 60), 640, 360);
        QVERIFY(!first.isNull());
        main.SetCourse(QString(), dir.path());
        QVERIFY(dynamic_cast<GlSurface*>(main.surface()));
        // A process started without OpenGL keeps the CPU surface.
        openGLAvailable = false;
        main.SetCourse(QString(), dir.path());
        QVERIFY(dynamic_cast<CpuSurface*>(main.surface()));
        openGLAvailable = true;
        // The settings did not change between these calls; the availability flag alone decides, so
        // SetCourse has to look at it each time.
        main.SetCourse(QString(), dir.path());
        QVERIFY(dynamic_cast<GlSurface*>(main.surface()));
        settings.vgpu = false;
        main.SetCourse(QString(), dir.path());
        QVERIFY(dynamic_cast<CpuSurface*>(main.surface()));
        // The unary plus turns each lambda into a function pointer, giving the list one element
        // type. The changes add up: the second round still has the quality set in the first.
        for (auto change : {+[](Settings& s) { s.vquality = 3; }, +[](Settings& s) { s.vhwd = true; }}) {
            QPointer<QWidget> old = main.surface()->Widget();
            change(settings);
            main.SetCourse(QString(), dir.path());
            // The old widget must be gone as soon as SetCourse returns, since no event loop runs
            // here that could carry out a deferred deletion.
            QVERIFY(old.isNull()); // replaced
            QVERIFY(main.surface());
        }
        // The instance points to a local object, so it is cleared before that object goes out of
        // scope.
        Settings::setInstance(nullptr);
    }
};

TARSILO_TEST_MAIN(TestView)
#include "tst_view.moc"
