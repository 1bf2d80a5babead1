// The main window as a user meets it, under X, against the test publisher
// server in the network sandbox, with a small course this test writes into the
// server's publisher folder: names that hold markup, a video whose file the
// server does not have, a text page. Clicks go through the window at visible
// points. Covers: rows open wherever they are clicked, the head bar works above
// an error, a refused refresh offers no media buttons, stored volume and rate
// reach the decoder, resume points are written only by plays that reported a
// position, "Delete File" touches only the row open now, a late course picture
// waits while media shows, and a report goes out once when the server drops
// the connection.
#include "TestMain.h"
#include "UserClick.h"

#include "view/ErrorOverlay.h"
#include "app/MainWindow.h"
#include "course/CoursePage.h"
#include "course/DescriptionLabel.h"
#include "course/LibraryPage.h"
#include "course/LibraryRow.h"
#include "course/MediaRow.h"
#include "course/SegmentHead.h"
#include "course/SegmentView.h"
#include "course/SidePanel.h"
#include "course/TextRow.h"
#include "media/Decoder.h"
#include "net/UploadQueue.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "widgets/IconButton.h"
#include "view/PosterView.h"
#include "view/HeadBar.h"
#include "view/PlaybackArea.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "TestServer.h"

namespace {
using TestServer::Control;
using TestServer::Posted;
const QByteArray kLid = QByteArray::fromHex("5ee7a1d0c0ffee00000000a1");
const QByteArray kCid = QByteArray::fromHex("5ee7a1d0c0ffee00000000a2");
const QString kVideo = QStringLiteral("5ee7a1d0c0ffee00000000b1");
const QString kText = QStringLiteral("5ee7a1d0c0ffee00000000b2");
const QString kMarkup = QStringLiteral("<b>BOLD</b><img src=x>");

bool WriteJson(const QString& path, const QJsonDocument& doc) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(doc.toJson()) > 0;
}

// The course on the server: a video before the segment (its file is missing),
// a segment, and a text page inside it; every name carries markup.
bool WriteCourse() {
    const QString dir =
        qEnvironmentVariable("TARSILO_PUBLISHER_DIR") + "/" + kLid.toHex() + "/" + kCid.toHex();
    const QJsonObject info{{"name", kMarkup + " course"}, {"desc", "<p>About this course.</p>"}};
    const QJsonArray data{
        QJsonObject{{"_id", kVideo},
                    {"type", "vid"},
                    {"stat", 1},
                    {"name", kMarkup + " video"},
                    {"time", 60},
                    {"size", QJsonArray{1000, 0}},
                    {"cdn", QJsonArray{1, 0}}},
        QJsonObject{{"type", "seg"}, {"stat", 1}, {"name", kMarkup + " segment"}},
        QJsonObject{{"_id", kText},
                    {"type", "txt"},
                    {"stat", 1},
                    {"name", kMarkup + " page"},
                    {"text", "<p>Text.</p>"}},
    };
    return WriteJson(dir + "/info.json", QJsonDocument(info)) &&
           WriteJson(dir + "/data.json", QJsonDocument(data));
}

int Count(const QString& sql) {
    QSqlQuery q;
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

void StoreResume(const QString& hex, int second) {
    QSqlQuery q;
    q.prepare("REPLACE INTO metas (id, key, num) VALUES (?, 0, ?)");
    q.addBindValue(QByteArray::fromHex(hex.toLatin1()));
    q.addBindValue(second);
    q.exec();
}

int Resume(const QString& hex) {
    QSqlQuery q;
    q.prepare("SELECT num FROM metas WHERE id = ? AND key = 0");
    q.addBindValue(QByteArray::fromHex(hex.toLatin1()));
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

template <typename Row> Row* Find(QWidget* page, const QString& hex) {
    for (Row* r : page->findChildren<Row*>())
        if (r->id().toHex() == hex.toLatin1()) return r;
    return nullptr;
}
} // namespace

class TestWinFaults : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    Settings m_settings;
    std::unique_ptr<MainWindow> m_win;

    MainWindow& win() { return *m_win; }
    LibraryPage* library() { return win().sidePanel()->library(); }
    CoursePage* page() { return win().sidePanel()->coursePage(); }

    void NewWindow() {
        m_win.reset();
        m_win = std::make_unique<MainWindow>();
        m_win->resize(1000, 650);
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
    }
    // Opens the course with a click on its library row.
    void OpenCourse(QWidget* target, QPoint at = QPoint(-1, -1)) {
        USER_CLICK(target, at);
        QTRY_VERIFY_WITH_TIMEOUT(page()->isVisible(), 20000);
    }
    void BackToLibrary() {
        USER_CLICK(page()->backButton());
        QTRY_VERIFY(library()->isVisible());
        QVERIFY(!win().courseOpen());
    }
    LibraryRow* FirstCourseRow() {
        const auto rows = library()->findChildren<LibraryRow*>();
        return rows.isEmpty() ? nullptr : rows.first();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(WriteCourse());
        QVERIFY(Database::Open(m_dir.filePath("data")));
        Settings::setInstance(&m_settings);
        m_settings.SetLanguage("English");
        m_settings.ltr = true;
        m_settings.pratea = true;
        QSqlQuery q;
        q.prepare("REPLACE INTO courses (lid, cid, info, path, last) VALUES (?, ?, '{}', ?, 1)");
        q.addBindValue(kLid);
        q.addBindValue(kCid);
        q.addBindValue(m_dir.filePath("course"));
        QVERIFY(q.exec());
    }
    void cleanupTestCase() {
        m_win.reset();
        Settings::setInstance(nullptr);
    }

    // The stored volume and rate reach the decoder at construction, also
    // when they equal the sliders' starting values.
    void storedVolumeAndRateApplied_data() {
        QTest::addColumn<int>("pgain");
        QTest::addColumn<int>("prate");
        QTest::newRow("slider defaults") << 50 << 5;
        QTest::newRow("other values") << 30 << 10;
    }
    void storedVolumeAndRateApplied() {
        QFETCH(int, pgain);
        QFETCH(int, prate);
        m_settings.pgain = pgain;
        m_settings.prate = prate;
        NewWindow();
        QCOMPARE(win().decoder()->gain(), pgain / 100.0);
        QCOMPARE(win().decoder()->rate(), (prate + 5) / 10.0);
        m_settings.pgain = 50;
        m_settings.prate = 5;
    }

    // A course added without its description is described at the next start:
    // the library row then shows its name (as plain text).
    void describedAtStart() {
        NewWindow();
        QTRY_VERIFY_WITH_TIMEOUT(FirstCourseRow() && FirstCourseRow()->described(), 20000);
        QLabel* name = FirstCourseRow()->nameLabel();
        QCOMPARE(name->textFormat(), Qt::PlainText);
        QVERIFY(name->text().contains(kMarkup + " course"));
        QCOMPARE(Count("SELECT count(*) FROM courses WHERE sync != 0"), 1);
        QVERIFY(!win().courseOpen());
    }

    // A click anywhere on a row opens it: the name (markup shown as text), the
    // description, the gap between them; a segment head; an item's name.
    void clicksAnywhereOpen_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("course name") << "name";
        QTest::newRow("course description") << "desc";
        QTest::newRow("between name and description") << "gap";
    }
    void clicksAnywhereOpen() {
        QFETCH(QString, where);
        if (!m_win) NewWindow();
        QTRY_VERIFY_WITH_TIMEOUT(FirstCourseRow() && FirstCourseRow()->described(), 20000);
        LibraryRow* row = FirstCourseRow();
        QLabel* name = row->nameLabel();
        DescriptionLabel* desc = row->descLabel();
        QVERIFY(desc->html().contains("About this course."));
        if (where == "name") {
            OpenCourse(name);
        } else if (where == "desc") {
            OpenCourse(desc);
        } else {
            const int y = (name->geometry().bottom() + desc->geometry().top()) / 2;
            OpenCourse(row, QPoint(row->width() / 2, y));
        }
        BackToLibrary();
    }

    void segmentAndItemOpenOnClick() {
        OpenCourse(FirstCourseRow()->nameLabel());
        auto segments = page()->findChildren<SegmentView*>();
        QCOMPARE(segments.size(), 1);
        SegmentView* segment = segments.first();
        QCOMPARE(segment->head()->nameLabel()->textFormat(), Qt::PlainText);
        QVERIFY(UserClick::Text(segment->head()->nameLabel()).contains(kMarkup));
        if (segment->expanded()) USER_CLICK(segment->head()->nameLabel());
        QVERIFY(!segment->expanded());
        USER_CLICK(segment->head()->nameLabel());
        QTRY_VERIFY(segment->expanded());
        TextRow* text = Find<TextRow>(page(), kText);
        QVERIFY(text);
        QTRY_VERIFY(text->nameLabel()->isVisible());
        QCOMPARE(text->nameLabel()->textFormat(), Qt::PlainText);
        USER_CLICK(text->nameLabel());
        QTRY_COMPARE(win().currentRow(), static_cast<ContentRow*>(text));
    }

    // "Delete File" of a media row stops only the row open now.
    void deleteFileKeepsOtherRowOpen() {
        TextRow* text = Find<TextRow>(page(), kText);
        MediaRow* video = Find<MediaRow>(page(), kVideo);
        QVERIFY(text && video);
        QCOMPARE(win().currentRow(), static_cast<ContentRow*>(text));
        win().DeleteMediaFiles(video);
        QCOMPARE(win().currentRow(), static_cast<ContentRow*>(text));
        QVERIFY(text->selected());
    }

    // A play that fails before reporting any position keeps the stored resume
    // point; a position report before the play has started moves nothing.
    void failedPlayKeepsResumePoint() {
        StoreResume(kVideo, 77);
        MediaRow* video = Find<MediaRow>(page(), kVideo);
        QVERIFY(video);
        // The content servers fail the file: the play ends in an error.
        QVERIFY(Control("/faults", R"({"rules":[{"host":"dl*","status":503}]})"));
        QSignalSpy errors(win().decoder(), &Decoder::Error);
        USER_CLICK(video->nameLabel());
        QCOMPARE(win().currentRow(), static_cast<ContentRow*>(video));
        // A report of an earlier play, still queued when this one began.
        Q_EMIT win().decoder()->Playing(123, false);
        QCOMPARE(win().currentSecond(), 0);
        QVERIFY(errors.wait(20000)); // the server has no such file
        QTRY_VERIFY(win().playbackArea()->error()->isVisible());
        QCOMPARE(Resume(kVideo), 77);
        QVERIFY(Control("/reset"));
    }

    // A late course picture does not cover media that shows; it shows at the next stop.
    void latePosterWaitsForStop() {
        PlaybackArea* area = win().playbackArea();
        CourseRow item;
        item.name = "clip";
        area->Start(item, 640, 360);
        QVERIFY(area->MediaShown());
        QImage cover(64, 36, QImage::Format_RGB32);
        cover.fill(Qt::darkCyan);
        QVERIFY(QDir().mkpath(m_dir.filePath("course/data")));
        QVERIFY(cover.save(m_dir.filePath("course/data/cover.png")));
        area->SetCourse("cover.png", m_dir.filePath("course/data"));
        QVERIFY(!area->image()->isVisible());
        area->ShowPoster();
        QVERIFY(area->image()->isVisible());
    }

    // A course refresh refused with a player-range status shows the error
    // without "Retry" or "Redownload", which would act on no media item.
    void refusedRefreshHasNoMediaButtons() {
        if (win().courseOpen()) BackToLibrary();
        QVERIFY(Control("/faults", R"({"rules":[{"host":"app","kind":11,"status":600}]})"));
        QTRY_VERIFY_WITH_TIMEOUT(FirstCourseRow() && FirstCourseRow()->described(), 20000);
        USER_CLICK(FirstCourseRow()->nameLabel());
        ErrorOverlay* error = win().playbackArea()->error();
        QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), 20000);
        QVERIFY(error->message()->text().contains("600"));
        QVERIFY(!error->retryButton()->isVisible());
        QVERIFY(!error->redownloadButton()->isVisible());
        QVERIFY(!win().courseOpen());
    }

    // A report whose connection the server drops unanswered is sent once; the
    // row stays queued and the next start sends it once more.
    void reportSentOncePerSend() {
        QVERIFY(Control("/reset"));
        QVERIFY(Control("/faults", R"({"rules":[{"host":"app","kind":110,"drop":true}]})"));
        const int before = Count("SELECT count(*) FROM uploads");
        QSignalSpy sent(win().uploads(), &UploadQueue::Sent);
        const QByteArray payload = QByteArray::fromHex(kVideo.toLatin1()) + QByteArray::fromHex("00000014");
        win().uploads()->QueueUpload(UploadQueue::Watch, kLid, kCid, payload, false);
        QVERIFY(sent.wait(20000));
        QCOMPARE(sent.first().at(1).toBool(), false);
        QTest::qWait(500); // room for any resend to arrive
        QCOMPARE(Posted(110).size(), 1);
        QCOMPARE(Count("SELECT count(*) FROM uploads"), before + 1);

        QVERIFY(Control("/faults", R"({"rules":[]})"));
        UploadQueue next(win().network());
        QSignalSpy again(&next, &UploadQueue::Sent);
        next.SendQueued();
        QTRY_COMPARE_WITH_TIMEOUT(again.size(), before + 1, 20000);
        QCOMPARE(Posted(110).size(), 2);
        QTRY_COMPARE(Count("SELECT count(*) FROM uploads"), 0);
    }

    // The head bar stays above the error overlay; its close button closes.
    void headBarWorksOverError() {
        // Left showing by the refused refresh above. (Last: closing the window
        // ends the application's event loop.)
        ErrorOverlay* error = win().playbackArea()->error();
        QVERIFY(error->isVisible());
        IconButton* close = win().playbackArea()->head()->closeButton();
        win().playbackArea()->Activity(true);
        QVERIFY(!win().isHidden());
        USER_CLICK(close);
        QTRY_VERIFY(win().isHidden());
        m_win.reset();
    }
};

static int RunTests(int argc, char** argv) {
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName("Tarsilo");
    TestWinFaults test;
    return QTest::qExec(&test, argc, argv);
}
TARSILO_TEST_ENTRY(RunTests)
#include "tst_winfaults.moc"
