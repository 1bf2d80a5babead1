// The road of one play through the real main window, under X, against the
// test publisher server in the network sandbox with the demo course: open the
// course (refresh with a new description, pictures fetched), play the long
// video, seek from 100 s to 300 s, stop at 320 s; the resume point is stored
// and the watch report with its two stretches reaches the server.
#include "TestMain.h"
#include "UserClick.h"

#include "app/MainWindow.h"
#include "widgets/IconButton.h"
#include "course/CoursePage.h"
#include "course/LibraryPage.h"
#include "course/LibraryRow.h"
#include "course/SegmentHead.h"
#include "course/SegmentView.h"
#include "view/IdleScreen.h"
#include "course/AddCourseForm.h"
#include "course/MediaRow.h"
#include "course/SidePanel.h"
#include "media/Decoder.h"
#include "net/UploadQueue.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "view/PlaybackArea.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "TestServer.h"

namespace {
using TestServer::CourseEnv;
using TestServer::Posted;
QVariant Value(const QString& sql, const QByteArray& lid, const QByteArray& cid) {
    QSqlQuery q;
    q.prepare(sql);
    q.addBindValue(lid);
    q.addBindValue(cid);
    return q.exec() && q.next() ? q.value(0) : QVariant();
}

} // namespace

class TestWindow : public QObject {
    Q_OBJECT
    // The server keeps what the learner passed in the demo publisher's folder,
    // which the player command shares: it is put back as it was, so that a
    // user trying the player afterwards meets the closed second segment.
    QMap<QString, QByteArray> m_kept;
    QStringList Records() const {
        const QString dir =
            qEnvironmentVariable("TARSILO_PUBLISHER_DIR") + "/" + CourseEnv().value("LID") + "/";
        return {dir + "user.json", dir + "fails.json"};
    }

private Q_SLOTS:
    void initTestCase() {
        for (const QString& path : Records()) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) m_kept.insert(path, f.readAll());
        }
    }
    void cleanupTestCase() {
        for (const QString& path : Records()) {
            QFile::remove(path);
            if (!m_kept.contains(path)) continue;
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(m_kept.value(path));
        }
    }
    void clickThrough();
    void onePlayEndToEnd() {
        const auto env = CourseEnv();
        QVERIFY2(env.contains("LID") && env.contains("CID"), "the demo course is missing");
        const QByteArray lid = QByteArray::fromHex(env["LID"].toLatin1());
        const QByteArray cid = QByteArray::fromHex(env["CID"].toLatin1());
        const QByteArray longVideo = QByteArray::fromHex("64d1d0a0c0ffee0000000103");

        QTemporaryDir dir;
        QVERIFY(Database::Open(dir.filePath("data")));
        const QString folder = dir.filePath("course");
        QCOMPARE(AddCourseForm::Store(lid, cid, folder), AddCourseForm::Ok);
        const qint64 added = Value("SELECT last FROM courses WHERE lid=? AND cid=?", lid, cid).toLongLong();
        Settings settings;
        Settings::setInstance(&settings);
        settings.SetLanguage("English");
        settings.pratea = true; // no fast-playback notice in the way
        settings.ltr = true;

        MainWindow win;
        QTest::qWait(50);
        // The long video sits behind the first segment's check: report it
        // passed (3 of 3), as taking the exam earlier would have.
        const QByteArray exam = QByteArray::fromHex("64d1d0a0c0ffee0000000401");
        QByteArray report = exam + char(3);
        for (const char* q :
             {"64d1e0a0c0ffee0000000001", "64d1e0a0c0ffee0000000002", "64d1e0a0c0ffee0000000003"})
            report += QByteArray::fromHex(q) + char(0);
        QSignalSpy sent(win.uploads(), &UploadQueue::Sent);
        win.uploads()->QueueUpload(UploadQueue::Exam, lid, cid, report, false);
        QVERIFY(sent.wait(10000));
        QVERIFY(sent.first().at(1).toBool());

        win.Course(lid, cid);
        QTRY_VERIFY_WITH_TIMEOUT(win.sidePanel()->coursePage()->isVisible(), 20000);
        QVERIFY(Value("SELECT sync FROM courses WHERE lid=? AND cid=?", lid, cid).toLongLong() != 0);
        QVERIFY(!Value("SELECT data FROM courses WHERE lid=? AND cid=?", lid, cid).isNull());
        const QJsonObject info =
            QJsonDocument::fromJson(
                Value("SELECT info FROM courses WHERE lid=? AND cid=?", lid, cid).toByteArray())
                .object();
        QVERIFY(!info.value("name").toString().isEmpty());
        QTRY_VERIFY(Value("SELECT last FROM courses WHERE lid=? AND cid=?", lid, cid).toLongLong() >= added);
        const QString cover = info.value("img").toString();
        QVERIFY(!cover.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + "/data/" + cover), 10000);

        MediaRow* row = nullptr;
        for (MediaRow* m : win.sidePanel()->coursePage()->findChildren<MediaRow*>())
            if (m->id() == longVideo) row = m;
        QVERIFY(row);

        // Fast enough to reach 100 s soon; the decoder reports every media second.
        win.Rate(35);
        Decoder* decoder = win.decoder();
        bool seeked = false;
        int stoppedAt = -1;
        // The resume point while playing, before any stop (a kill then costs
        // at most ten seconds).
        int secondAt50 = -1, storedAt50 = -1;
        connect(decoder, &Decoder::Playing, this, [&](int second, bool) {
            if (second >= 50 && second < 100 && secondAt50 < 0) {
                secondAt50 = second;
                QSqlQuery stored;
                stored.prepare("SELECT num FROM metas WHERE id=? AND key=0");
                stored.addBindValue(longVideo);
                if (stored.exec() && stored.next()) storedAt50 = stored.value(0).toInt();
            }
            if (second >= 100 && !seeked && decoder->Available() >= 300) {
                seeked = true;
                decoder->Seek(300, 0);
            } else if (seeked && second >= 320 && stoppedAt < 0) {
                stoppedAt = win.currentSecond();
                win.Stop(false, false);
            }
        });
        QSignalSpy started(decoder, &Decoder::Started);
        win.OpenRow(row);
        QVERIFY(started.wait(30000));
        QVERIFY(win.playing());
        QTRY_VERIFY_WITH_TIMEOUT(stoppedAt >= 0, 120000);
        QCOMPARE(stoppedAt, 320);
        QVERIFY2(storedAt50 > secondAt50 - 10 && storedAt50 <= secondAt50,
                 qPrintable(QString("%1 stored at %2").arg(storedAt50).arg(secondAt50)));

        QSqlQuery q;
        q.prepare("SELECT num FROM metas WHERE id=? AND key=0");
        q.addBindValue(longVideo);
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toInt(), 320);

        // One watch report: the item id and the stretches (0, 20) and (60, 64).
        const QByteArray stretches = QByteArray::fromHex("00000014003c0040");
        QTRY_VERIFY_WITH_TIMEOUT(Posted(110).size() == 1, 10000);
        QVERIFY(Posted(110).first().endsWith(longVideo + stretches));
        QTRY_COMPARE(Value("SELECT count(*) FROM uploads WHERE ?=?", lid, lid).toInt(), 0);
    }
};

// Clicks through the real pages as a user does, at visible points through the
// window: add the demo course with the dialog (its row then shows the course's
// name), open it from the library, expand a segment, click a video row, play,
// and go back. Pictures of the window on the way go to <build>/screens/.
void TestWindow::clickThrough() {
    const auto env = CourseEnv();
    QVERIFY(env.contains("LID"));
    QTemporaryDir dir;
    QVERIFY(Database::Open(dir.filePath("data")));
    Settings settings;
    Settings::setInstance(&settings);
    settings.SetLanguage("English");
    settings.ltr = true;
    const QString shots = QStringLiteral(TARSILO_BINARY_DIR "/screens");
    QDir().mkpath(shots);

    MainWindow win;
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    LibraryPage* library = win.sidePanel()->library();
    QVERIFY(library->isVisible());
    QVERIFY(library->findChildren<LibraryRow*>().isEmpty());
    USER_CLICK(library->addButton());
    AddCourseForm* add = nullptr;
    QTRY_VERIFY((add = win.findChild<AddCourseForm*>()) != nullptr);
    add->lidField()->setText(env["LID"]);
    add->cidField()->setText(env["CID"]);
    add->folderField()->setText(dir.filePath("course"));
    QCOMPARE(add->Submit(), AddCourseForm::Ok);
    // The row shows the course's name as soon as the server has described it.
    LibraryRow* courseRow = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (courseRow = library->findChild<LibraryRow*>()) != nullptr && courseRow->described(), 20000);
    QCOMPARE(courseRow->nameKey(), QStringLiteral("tarsilo demo course"));
    QVERIFY(UserClick::Text(courseRow->nameLabel()).endsWith("Tarsilo Demo Course"));
    QTest::qWait(100);
    win.grab().save(shots + "/window-library.png");

    USER_CLICK(courseRow->nameLabel());
    CoursePage* page = win.sidePanel()->coursePage();
    QTRY_VERIFY_WITH_TIMEOUT(page->isVisible(), 20000);
    QVERIFY(!library->isVisible());
    const auto segments = page->findChildren<SegmentView*>();
    QVERIFY(!segments.isEmpty());
    SegmentView* first = segments.first();
    if (!first->expanded()) USER_CLICK(first->head());
    QTRY_VERIFY(first->expanded());

    MediaRow* video = nullptr;
    for (MediaRow* m : first->findChildren<MediaRow*>())
        if (!m->audio() && !video) video = m;
    QVERIFY(video);
    QSignalSpy started(win.decoder(), &Decoder::Started);
    page->scrollArea()->ensureWidgetVisible(video);
    QTRY_VERIFY(video->nameLabel()->isVisible());
    USER_CLICK(video->nameLabel());
    QVERIFY(started.wait(30000));
    QVERIFY(video->selected());
    QTRY_VERIFY_WITH_TIMEOUT(win.currentSecond() >= 2, 20000);
    QVERIFY(win.playing());
    win.grab().save(shots + "/window-playing.png");

    USER_CLICK(page->backButton());
    QTRY_VERIFY(library->isVisible());
    QVERIFY(!win.playing());
    QVERIFY(!win.courseOpen());
    QVERIFY(win.playbackArea()->logo()->isVisible());
}

static int RunTests(int argc, char** argv) {
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName("Tarsilo");
    TestWindow test;
    return QTest::qExec(&test, argc, argv);
}
TARSILO_TEST_ENTRY(RunTests)
#include "tst_window.moc"
