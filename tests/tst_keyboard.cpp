// The whole player by keyboard, in the real main window under X with the
// PulseAudio null sink, and no mouse event at all: from the library a course
// opens, a segment opens, a video plays and the playback area's keys drive it,
// an exam is started, answered and passed, and a setting is changed. Keys go
// to the window as the keyboard sends them (to whatever has the focus); after
// every Tab the focused widget must be shown, of a real size, with the focus
// ring drawn round it on screen.
//
// Pictures of the ring on a library row and on an exam option are written to
// the folder named by TARSILO_KEYS_SHOTS, when it is set.
#include "TestMain.h"
#include "app/MainWindow.h"
#include "course/ExamOverlay.h"
#include "course/CoursePage.h"
#include "course/LibraryPage.h"
#include "course/LibraryRow.h"
#include "course/ExamRow.h"
#include "course/MediaRow.h"
#include "course/QuestionView.h"
#include "course/SegmentHead.h"
#include "course/SidePanel.h"
#include "media/Decoder.h"
#include "model/CourseModel.h"
#include "settings/SettingsPage.h"
#include "store/BrandConfig.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "view/PlaybackArea.h"
#include "widgets/IconButton.h"
#include "widgets/BusyButton.h"
#include "widgets/FocusRing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>

namespace {
const QByteArray kLid = QByteArray::fromHex("6b6b00000000000000000011");
const QByteArray kCid = QByteArray::fromHex("6b6b00000000000000000012");
const QByteArray kSegment = QByteArray::fromHex("6b6b00000000000000000013");
const QByteArray kVideo = QByteArray::fromHex("6b6b00000000000000000014");
const QByteArray kExam = QByteArray::fromHex("6b6b00000000000000000015");
constexpr int kClipSeconds = 60;

QString Hex(const QByteArray& id) {
    return QString::fromLatin1(id.toHex());
}

bool NullSinkAvailable() {
    QProcess p;
    p.start("pactl", {"list", "short", "sinks"});
    return p.waitForFinished(10000) && p.exitCode() == 0 && p.readAllStandardOutput().contains("nullsink");
}

QString Describe(const QWidget* w) {
    if (!w) return "nothing";
    return QString("%1 \"%2\"").arg(w->metaObject()->className(), w->objectName());
}
} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<MainWindow> m_win;
    int m_second = -1;

    MainWindow& win() { return *m_win; }

    // One key, as the keyboard sends it: to the window, which hands it to the
    // widget that has the focus.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(win().windowHandle(), key, modifiers);
    }

    // How many pixels of the widget's outline, where they are on screen, have
    // the accent colour.
    int RingPixels(QWidget* around) {
        QWidget* ring = FocusRing::instance()->ring();
        const QPoint at = around->mapTo(&win(), QPoint(0, 0));
        const QImage shot = win()
                                .screen()
                                ->grabWindow(win().winId(), at.x(), at.y(), around->width(), around->height())
                                .toImage();
        const QColor accent(QLatin1String(BrandConfig::palette::accent));
        const QRegion visible = ring->visibleRegion();
        int count = 0;
        auto check = [&](int x, int y) {
            if (!visible.contains(QPoint(x, y)) || !shot.valid(x, y)) return;
            const QColor c = shot.pixelColor(x, y);
            if (std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) +
                    std::abs(c.blue() - accent.blue()) <
                24)
                ++count;
        };
        for (int x = 0; x < around->width(); ++x) {
            check(x, 0);
            check(x, around->height() - 1);
        }
        for (int y = 1; y < around->height() - 1; ++y) {
            check(0, y);
            check(around->width() - 1, y);
        }
        return count;
    }

    // How many columns of the widget's top or bottom edge (the one where more
    // do; the top of an overlay may lie under the head bar) the ring changes on
    // screen: some pixel of the ring and the line inside it differs plainly
    // from the same pixel with the ring hidden. A ring in the accent colour
    // alone vanishes on an accent coloured page head.
    int ContrastColumns(QWidget* around) {
        QWidget* ring = FocusRing::instance()->ring();
        const QPoint at = around->mapTo(&win(), QPoint(0, 0));
        const int w = around->width();
        const int h = around->height();
        auto grab = [&] {
            QTest::qWait(30); // the ring's paint reaches the screen
            return win()
                .screen()
                ->grabWindow(win().winId(), at.x(), at.y(), w, h)
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        const QImage with = grab();
        ring->hide();
        const QImage without = grab();
        ring->show();
        QTest::qWait(30);
        auto diff = [](QRgb a, QRgb b) {
            return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                   std::abs(qBlue(a) - qBlue(b));
        };
        auto columns = [&](int top) {
            int count = 0;
            for (int x = 0; x < w && x < with.width() && x < without.width(); ++x) {
                int most = 0;
                for (int y = top; y < top + 3; ++y)
                    if (with.valid(x, y) && without.valid(x, y))
                        most = std::max(most, diff(with.pixel(x, y), without.pixel(x, y)));
                if (most >= 96) ++count;
            }
            return count;
        };
        return std::max(columns(0), columns(h - 3));
    }

    // The focus is visible: the focused widget is shown, has a size, and the
    // ring is drawn round it (or round its option, for an exam's button).
    void CheckFocusVisible() {
        QWidget* f = QApplication::focusWidget();
        QVERIFY2(f, "nothing has the focus");
        QVERIFY2(f->isVisible(), qPrintable(Describe(f) + " has the focus but is hidden"));
        QVERIFY2(!f->size().isEmpty(), qPrintable(Describe(f) + " has the focus but no size"));
        QVERIFY(FocusRing::instance());
        QWidget* around = FocusRing::instance()->target();
        QVERIFY2(around == f || (around == f->parentWidget() && f->property("focusRingParent").toBool()),
                 qPrintable("the ring is round " + Describe(around) + ", the focus on " + Describe(f)));
        QWidget* ring = FocusRing::instance()->ring();
        QVERIFY(ring && ring->isVisible());
        QCOMPARE(ring->geometry(), around->rect());
        // The ring's own visible part: the widget's may be covered by its
        // children (an overlay over the playback area), which the ring is not.
        QVERIFY2(!ring->visibleRegion().isEmpty(), qPrintable(Describe(around) + " is scrolled out of view"));
        // At least a side's worth of the outline in the accent colour.
        const int wanted = std::min(around->width(), around->height()) / 2;
        QTRY_VERIFY2(RingPixels(around) >= wanted, qPrintable(QString("%1 accent pixels round %2, wanted %3")
                                                                  .arg(RingPixels(around))
                                                                  .arg(Describe(around))
                                                                  .arg(wanted)));
        // And it stands out from what it surrounds, whatever the colour there.
        QTRY_VERIFY2(ContrastColumns(around) >= around->width() / 2,
                     qPrintable(QString("the ring round %1 stands out in %2 of %3 columns")
                                    .arg(Describe(around))
                                    .arg(ContrastColumns(around))
                                    .arg(around->width())));
    }

    // Tab (Shift+Tab when back) until the focus is on a widget that matches,
    // checking at every step that the focus is visible.
    QWidget* TabTo(const std::function<bool(QWidget*)>& match, bool back = false) {
        for (int i = 0; i < 120; ++i) {
            Key(Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
            QWidget* f = QApplication::focusWidget();
            CheckFocusVisible();
            if (QTest::currentTestFailed()) return nullptr;
            if (f && match(f)) return f;
        }
        return nullptr;
    }

    void Shot(const QString& name) {
        const QString folder = qEnvironmentVariable("TARSILO_KEYS_SHOTS");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        QVERIFY(win().screen()->grabWindow(win().winId()).save(QDir(folder).filePath(name)));
    }

private Q_SLOTS:
    void initTestCase() {
        if (!NullSinkAvailable()) QSKIP("needs the PulseAudio null sink \"nullsink\"");
        QVERIFY(m_dir.isValid());
        const QString folder = m_dir.filePath("course");
        QVERIFY(QDir().mkpath(folder));
        const QString mp4 = m_dir.filePath("clip.mp4");
        QProcess ff;
        ff.start("ffmpeg", {"-v",
                            "error",
                            "-y",
                            "-f",
                            "lavfi",
                            "-i",
                            QString("sine=frequency=440:sample_rate=48000:d=%1").arg(kClipSeconds),
                            "-f",
                            "lavfi",
                            "-i",
                            QString("testsrc=s=96x54:r=25:d=%1").arg(kClipSeconds),
                            "-c:a",
                            "aac",
                            "-b:a",
                            "64k",
                            "-c:v",
                            "libx264",
                            "-g",
                            "25",
                            "-pix_fmt",
                            "yuv420p",
                            mp4});
        QVERIFY(ff.waitForFinished(120000) && ff.exitCode() == 0);
        const QString velo = CourseModel::MediaPath(folder, kVideo, false);
        QCOMPARE(QProcess::execute(VELO_EXE, {"pack", mp4, velo}), 0);

        QVERIFY(Database::Open(m_dir.filePath("data")));
        const QJsonObject info{{"name", "Keyboard Course"}};
        QJsonArray questions;
        for (int i = 1; i <= 2; ++i)
            questions.append(
                QJsonObject{{"_id", QString("6b6b000000000000000001%1").arg(i, 2, 10, QChar('0'))},
                            {"desc", QString("Question %1").arg(i)},
                            {"opts", QJsonArray{"right", "wrong a", "wrong b", "wrong c"}}});
        const QJsonArray data{
            QJsonObject{{"_id", Hex(kSegment)}, {"type", "seg"}, {"stat", 1}, {"name", "Part one"}},
            QJsonObject{{"_id", Hex(kVideo)},
                        {"type", "vid"},
                        {"stat", 1},
                        {"name", "Test picture"},
                        {"time", kClipSeconds * 1000},
                        {"size", QJsonArray{QFileInfo(velo).size(), 0}},
                        {"cdn", QJsonArray{1, 0}}},
            QJsonObject{
                {"_id", Hex(kExam)},
                {"type", "exm"},
                {"stat", 1},
                {"name", "Check"},
                {"exam", QJsonObject{{"time", 0}, {"mark", 100}, {"wait", 0}, {"preq", 0}, {"online", 0}}},
                {"items", questions}}};
        QSqlQuery q;
        q.prepare("INSERT INTO courses (lid, cid, data, info, path, last) VALUES (?, ?, ?, ?, ?, 1)");
        q.addBindValue(kLid);
        q.addBindValue(kCid);
        q.addBindValue(QJsonDocument(data).toJson(QJsonDocument::Compact));
        q.addBindValue(QJsonDocument(info).toJson(QJsonDocument::Compact));
        q.addBindValue(folder);
        QVERIFY(q.exec());

        m_settings = std::make_unique<Settings>();
        Settings::setInstance(m_settings.get());
        m_settings->SetLanguage("English");
        m_settings->ltr = true;
        m_settings->pratea = true;
        m_settings->prate = 5;
        m_settings->pcont = true;

        m_win = std::make_unique<MainWindow>();
        m_win->move(0, 0);
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
        m_win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_win.get()));
        connect(win().decoder(), &Decoder::Playing, this, [this](int second, bool) {
            if (second >= 0) m_second = second;
        });
        QTRY_VERIFY(win().sidePanel()->library()->findChild<LibraryRow*>());
    }

    void cleanupTestCase() {
        m_win.reset();
        Settings::setInstance(nullptr);
    }

    // Library row by Tab, Return opens the course; the course page takes the
    // keyboard at its first entry, the segment head, which Return opens.
    void libraryToCourse() {
        auto* row = qobject_cast<LibraryRow*>(TabTo([](QWidget* w) { return qobject_cast<LibraryRow*>(w); }));
        QVERIFY(row);
        Shot("library-row.png");
        Key(Qt::Key_Return);
        CoursePage* page = win().sidePanel()->coursePage();
        QTRY_VERIFY_WITH_TIMEOUT(page->isVisible(), 20000);
        QTRY_VERIFY(qobject_cast<SegmentHead*>(QApplication::focusWidget()));
        CheckFocusVisible();
        MediaRow* media = page->findChild<MediaRow*>();
        QVERIFY(media);
        QVERIFY(!media->isVisible());
        Key(Qt::Key_Space);
        QTRY_VERIFY(media->isVisible());
    }

    // Return on the video row plays it, and the playback area, now holding
    // the keyboard, answers its own keys.
    void videoPlays() {
        QVERIFY(TabTo([](QWidget* w) { return qobject_cast<MediaRow*>(w); }));
        Key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(m_second >= 1, 20000);
        QVERIFY(win().playing());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(win().playbackArea()));
        CheckFocusVisible();

        Key(Qt::Key_Space);
        QTRY_VERIFY(!win().playing());
        Key(Qt::Key_Space);
        QTRY_VERIFY(win().playing());
        Key(Qt::Key_BracketRight);
        QTRY_COMPARE(m_settings->prate, 6);
        Key(Qt::Key_BracketLeft);
        QTRY_COMPARE(m_settings->prate, 5);
        Key(Qt::Key_Return);
        QTRY_VERIFY(win().isFullScreen());
        // Escape in full screen only leaves it: the course stays open.
        Key(Qt::Key_Escape);
        QTRY_VERIFY(!win().isFullScreen());
        QVERIFY(win().courseOpen());
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
    }

    // The exam row by Tab; Return shows the exam with the keyboard on "Start
    // Exam"; Return starts it and the keyboard is on the first option; each
    // question's right option is reached by Tab and chosen by Space; "End
    // Exam" by Tab and Return: passed.
    void examPassed() {
        auto* row = qobject_cast<ExamRow*>(TabTo([](QWidget* w) { return qobject_cast<ExamRow*>(w); }));
        QVERIFY(row);
        Key(Qt::Key_Return);
        ExamOverlay* exam = win().playbackArea()->exam();
        QTRY_VERIFY(exam->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(exam->startButton()));
        CheckFocusVisible();
        Key(Qt::Key_Return);
        QTRY_VERIFY(row->running());
        QVERIFY(exam->questions().size() == 2);
        QVERIFY(exam->questions().first()->isAncestorOf(QApplication::focusWidget()));
        CheckFocusVisible();

        // Tab reaches each question's options once (one stop for the group);
        // the arrows move among them, as among any radio buttons.
        for (QuestionView* question : exam->questions()) {
            if (!question->isAncestorOf(QApplication::focusWidget()))
                QVERIFY(TabTo([question](QWidget* w) { return question->isAncestorOf(w); }));
            QAbstractButton* right = question->buttons()->button(0);
            const Qt::Key round[] = {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up};
            for (int i = 0; i < 8 && QApplication::focusWidget() != right; ++i) {
                Key(round[i % 4]);
                QVERIFY(question->isAncestorOf(QApplication::focusWidget()));
            }
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(right));
            CheckFocusVisible();
            if (question == exam->questions().first()) Shot("exam-option.png");
            Key(Qt::Key_Space);
            QTRY_COMPARE(question->chosen(), 0);
        }
        QVERIFY(TabTo([exam](QWidget* w) { return w == exam->endButton(); }));
        Key(Qt::Key_Return);
        QTRY_VERIFY(!row->running());
        QVERIFY(row->passed());
        QVERIFY(exam->result()->isVisible());
        // The keyboard stays on the overlay to read the result.
        QVERIFY(QApplication::focusWidget() == exam || exam->isAncestorOf(QApplication::focusWidget()));
        CheckFocusVisible();
    }

    // Escape goes back to the library, which takes the keyboard; Shift+Tab
    // reaches the header's Settings button, Return opens the settings, and
    // Space on a check box changes the setting and stores it.
    void settingChanged() {
        Key(Qt::Key_Escape);
        QTRY_VERIFY(!win().courseOpen());
        LibraryPage* library = win().sidePanel()->library();
        QTRY_VERIFY(library->isVisible());
        QTRY_VERIFY(qobject_cast<LibraryRow*>(QApplication::focusWidget()));
        CheckFocusVisible();

        QVERIFY(TabTo([library](QWidget* w) { return w == library->settingsButton(); }, true));
        Key(Qt::Key_Return);
        auto* settings = qobject_cast<SettingsPage*>(win().sidePanel()->settings());
        QVERIFY(settings);
        QTRY_VERIFY(settings->isVisible());
        QTRY_VERIFY(settings->isAncestorOf(QApplication::focusWidget()));
        CheckFocusVisible();

        QCheckBox* box = settings->continuePlayback();
        QVERIFY(TabTo([box](QWidget* w) { return w == box; }));
        QVERIFY(m_settings->pcont);
        Key(Qt::Key_Space);
        QTRY_VERIFY(!m_settings->pcont);
        QSqlQuery q("SELECT val FROM configs WHERE key = 'pcont'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toByteArray(), QByteArray("0"));

        // Escape goes back from the settings to the library.
        Key(Qt::Key_Escape);
        QTRY_VERIFY(library->isVisible());
        QVERIFY(!settings->isVisible());
    }
};

TARSILO_TEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
