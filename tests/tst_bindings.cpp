// The playback area's key and mouse bindings in the real main window, under X
// with the PulseAudio null sink: a long local video plays, and every row of
// the bindings table is pressed as a user would (keys through the window,
// buttons at a visible point of the playback area, the wheel over it); each
// row's action must be seen to happen: play state, rate and volume steps,
// seeks of ten seconds either way, full screen on and off.
#include "TestMain.h"
#include "app/PlayerBindings.h"
#include "app/MainWindow.h"
#include "course/CoursePage.h"
#include "course/LibraryPage.h"
#include "course/LibraryRow.h"
#include "course/MediaRow.h"
#include "course/TextOverlay.h"
#include "course/SidePanel.h"
#include "course/TextRow.h"
#include "media/Decoder.h"
#include "model/CourseModel.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "view/PlaybackArea.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {
const QByteArray kLid = QByteArray::fromHex("5e5e00000000000000000011");
const QByteArray kCid = QByteArray::fromHex("5e5e00000000000000000012");
const QByteArray kItem = QByteArray::fromHex("5e5e00000000000000000013");
const QByteArray kPage = QByteArray::fromHex("5e5e00000000000000000014");
const QByteArray kShortPage = QByteArray::fromHex("5e5e00000000000000000015");
constexpr int kClipSeconds = 120;

bool NullSinkAvailable() {
    QProcess p;
    p.start("pactl", {"list", "short", "sinks"});
    return p.waitForFinished(10000) && p.exitCode() == 0 && p.readAllStandardOutput().contains("nullsink");
}

const char* InputName(PlayerBinding::Input input) {
    switch (input) {
    case PlayerBinding::Key:
        return "key";
    case PlayerBinding::Release:
        return "release";
    case PlayerBinding::DoubleClick:
        return "double click";
    case PlayerBinding::Wheel:
        return "wheel";
    }
    return "?";
}
} // namespace

class TestBindings : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<Settings> m_settings; // made once the database is open
    std::unique_ptr<MainWindow> m_win;
    // The last position the decoder reported, and the last one after a seek.
    int m_second = -1;
    int m_seekedTo = -1;

    MainWindow& win() { return *m_win; }

    // A visible point of the playback area where no control lies, in window
    // coordinates; empty (with the reason in why) when there is none.
    QPoint AreaPoint(QString* why) {
        PlaybackArea* area = win().playbackArea();
        if (!area->isVisible() || area->width() <= 0 || area->height() <= 0) {
            *why = "the playback area is not shown";
            return {};
        }
        const QPoint local(area->width() / 2, area->height() / 2);
        QWidget* hit = QApplication::widgetAt(area->mapToGlobal(local));
        if (hit != area && !area->isAncestorOf(hit)) {
            *why = QString("%1 lies over the playback area")
                       .arg(hit ? hit->metaObject()->className() : "nothing");
            return {};
        }
        if (qobject_cast<QAbstractButton*>(hit)) {
            *why = "a button lies at the playback area's centre";
            return {};
        }
        return area->mapTo(&win(), local);
    }

    // Sends the binding's input as a user makes it.
    void Press(const PlayerBinding& b) {
        QWindow* handle = win().windowHandle();
        QVERIFY(handle);
        if (b.input == PlayerBinding::Key) {
            // With no text: Qt Test has no character for the media keys.
            QTest::sendKeyEvent(QTest::Click, handle, Qt::Key(b.code), QString(), b.modifiers);
            return;
        }
        QString why;
        const QPoint at = AreaPoint(&why);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        switch (b.input) {
        case PlayerBinding::Release:
            QTest::mouseClick(handle, Qt::MouseButton(b.code), b.modifiers, at);
            break;
        case PlayerBinding::DoubleClick:
            QTest::mouseDClick(handle, Qt::MouseButton(b.code), b.modifiers, at);
            break;
        case PlayerBinding::Wheel: {
            // Qt Test has no wheel, and a wheel event sent from here would not
            // travel up the widgets as one from the X server does: the X
            // server's own wheel buttons (4 up, 5 down) at that point.
            const QPoint global = win().mapToGlobal(at);
            const int status =
                QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(global.x()),
                                              QString::number(global.y()), "click", b.code > 0 ? "4" : "5"});
            QCOMPARE(status, 0);
            break;
        }
        case PlayerBinding::Key:
            break;
        }
    }

    // Back to a playing item, in a normal window, at least 15 s from either end.
    void Settle() {
        if (win().isFullScreen()) win().showNormal();
        QTRY_VERIFY(!win().isFullScreen());
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
        if (!win().playing()) win().PlayPause(1);
        QVERIFY(win().playing());
        if (m_second < 15 || m_second > kClipSeconds - 30) {
            m_seekedTo = -1;
            win().decoder()->Seek(40, 0);
            QTRY_VERIFY_WITH_TIMEOUT(m_seekedTo >= 35 && m_seekedTo <= 45, 10000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_second >= 15, 5000);
    }

private Q_SLOTS:
    void initTestCase() {
        if (!NullSinkAvailable()) QSKIP("needs the PulseAudio null sink \"nullsink\"");
        QVERIFY(m_dir.isValid());
        const QString folder = m_dir.filePath("course");
        QVERIFY(QDir().mkpath(folder));
        // A small picture with a key frame every second and a quiet tone.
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
        const QString velo = CourseModel::MediaPath(folder, kItem, false);
        QCOMPARE(QProcess::execute(VELO_EXE, {"pack", mp4, velo}), 0);

        QVERIFY(Database::Open(m_dir.filePath("data")));
        const QJsonObject info{{"name", "Bindings Course"}};
        const QJsonArray data{QJsonObject{{"_id", QString::fromLatin1(kItem.toHex())},
                                          {"type", "vid"},
                                          {"stat", 1},
                                          {"name", "Test picture"},
                                          {"time", kClipSeconds * 1000},
                                          {"size", QJsonArray{QFileInfo(velo).size(), 0}},
                                          {"cdn", QJsonArray{1, 0}}},
                              QJsonObject{{"_id", QString::fromLatin1(kPage.toHex())},
                                          {"type", "txt"},
                                          {"stat", 1},
                                          {"name", "Long page"},
                                          {"text", QString("<p>A line of the page.</p>").repeated(200)}},
                              QJsonObject{{"_id", QString::fromLatin1(kShortPage.toHex())},
                                          {"type", "txt"},
                                          {"stat", 1},
                                          {"name", "Short page"},
                                          {"text", "<p>One line.</p>"}}};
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
        m_settings->pratea = true; // no notice over fast rates
        m_settings->pgain = 50;    // room to step either way
        m_settings->prate = 5;

        m_win = std::make_unique<MainWindow>();
        m_win->move(0, 0);
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
        connect(win().decoder(), &Decoder::Playing, this, [this](int second, bool afterSeek) {
            if (second < 0) return;
            m_second = second;
            if (afterSeek) m_seekedTo = second;
        });

        // Library row, then the item, clicked through the window.
        LibraryPage* library = win().sidePanel()->library();
        LibraryRow* row = nullptr;
        QTRY_VERIFY((row = library->findChild<LibraryRow*>()) && row->isVisible());
        QTest::mouseClick(win().windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          row->mapTo(&win(), row->rect().center()));
        CoursePage* page = win().sidePanel()->coursePage();
        QTRY_VERIFY_WITH_TIMEOUT(page->isVisible(), 20000);
        MediaRow* media = page->findChild<MediaRow*>();
        QVERIFY(media);
        QTRY_VERIFY(media->isVisible() && media->width() > 0);
        QTest::mouseClick(win().windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          media->mapTo(&win(), media->rect().center()));
        QTRY_VERIFY_WITH_TIMEOUT(m_second >= 1, 20000);
        QVERIFY(win().playing());

        // A click on the picture gives the window the keyboard, as a user's would.
        QString why;
        const QPoint at = AreaPoint(&why);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QTest::mouseClick(win().windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_VERIFY(QApplication::focusWidget() == m_win.get() || !QApplication::focusWidget());
    }

    void cleanupTestCase() {
        m_win.reset();
        Settings::setInstance(nullptr);
    }

    void binding_data() {
        QTest::addColumn<int>("row");
        const auto& table = PlayerBindings::Table();
        for (int i = 0; i < int(table.size()); ++i) {
            const PlayerBinding& b = table[size_t(i)];
            const QString input = b.input == PlayerBinding::Key     ? QKeySequence(b.code).toString()
                                  : b.input == PlayerBinding::Wheel ? (b.code > 0 ? "up" : "down")
                                                                    : QString("button %1").arg(b.code);
            QTest::addRow("%s %s", InputName(b.input), qPrintable(input)) << i;
        }
    }

    void binding() {
        QFETCH(int, row);
        const PlayerBinding& b = PlayerBindings::Table()[size_t(row)];
        Settle();
        const bool playing = win().playing();
        const int rate = m_settings->prate;
        const int gain = m_settings->pgain;
        const int second = m_second;
        m_seekedTo = -1;
        if (b.action == PlayerAction::Back) {
            win().showFullScreen();
            QTRY_VERIFY(win().isFullScreen());
            QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
        }
        const bool fullScreen = win().isFullScreen();
        Press(b);
        switch (b.action) {
        case PlayerAction::PlayPause:
            QTRY_COMPARE(win().playing(), !playing);
            break;
        case PlayerAction::RateDown:
            QTRY_COMPARE(m_settings->prate, rate - 1);
            break;
        case PlayerAction::RateUp:
            QTRY_COMPARE(m_settings->prate, rate + 1);
            break;
        case PlayerAction::GainUp:
            QTRY_VERIFY(m_settings->pgain > gain);
            break;
        case PlayerAction::GainDown:
            QTRY_VERIFY(m_settings->pgain < gain);
            break;
        case PlayerAction::SeekBack:
            QTRY_VERIFY_WITH_TIMEOUT(m_seekedTo >= 0, 5000);
            QVERIFY2(m_seekedTo >= second - 12 && m_seekedTo <= second - 8,
                     qPrintable(QString("from %1 to %2").arg(second).arg(m_seekedTo)));
            break;
        case PlayerAction::SeekForward:
            QTRY_VERIFY_WITH_TIMEOUT(m_seekedTo >= 0, 5000);
            QVERIFY2(m_seekedTo >= second + 8 && m_seekedTo <= second + 13,
                     qPrintable(QString("from %1 to %2").arg(second).arg(m_seekedTo)));
            break;
        case PlayerAction::FullScreen:
            QTRY_COMPARE(win().isFullScreen(), !fullScreen);
            break;
        case PlayerAction::Back:
            QTRY_VERIFY(!win().isFullScreen());
            break;
        }
    }

    // The wheel over a text page scrolls the page, and at its ends, or over a
    // page too short to scroll, goes no further: the volume stays.
    void wheelOverPageKeepsVolume_data() {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("long page") << kPage << true;
        QTest::newRow("short page") << kShortPage << false;
    }
    void wheelOverPageKeepsVolume() {
        QFETCH(QByteArray, id);
        QFETCH(bool, scrolls);
        CoursePage* page = win().sidePanel()->coursePage();
        TextRow* row = nullptr;
        for (TextRow* r : page->findChildren<TextRow*>())
            if (r->id() == id) row = r;
        QVERIFY(row);
        page->scrollArea()->ensureWidgetVisible(row);
        QTRY_VERIFY(row->isVisible() && row->width() > 0);
        const QPoint at = row->mapTo(&win(), row->rect().center());
        QWidget* hit = QApplication::widgetAt(win().mapToGlobal(at));
        QVERIFY(hit == row || row->isAncestorOf(hit));
        QTest::mouseClick(win().windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_COMPARE(win().currentRow(), static_cast<ContentRow*>(row));
        TextOverlay* text = win().playbackArea()->text();
        QTRY_VERIFY(text->isVisible() && text->width() > 0);
        QScrollBar* bar = text->verticalScrollBar();
        QCOMPARE(bar->maximum() > 0, scrolls);
        const int gain = m_settings->pgain;
        const QPoint centre = text->mapToGlobal(text->rect().center());
        QVERIFY(text->isAncestorOf(QApplication::widgetAt(centre)));
        // Down into the page and past its end, then back up past its start.
        for (const char* button : {"5", "4"}) {
            const int before = bar->value();
            QCOMPARE(QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(centre.x()),
                                                   QString::number(centre.y()), "click", "--repeat", "40",
                                                   "--delay", "10", button}),
                     0);
            if (scrolls) QTRY_VERIFY(bar->value() != before);
            QTest::qWait(300);
            QCOMPARE(m_settings->pgain, gain);
        }
        QCOMPARE(bar->value(), bar->minimum());
    }
};

TARSILO_TEST_MAIN(TestBindings)
#include "tst_bindings.moc"
