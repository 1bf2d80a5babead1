// The download queue inside the real main window, against the test publisher
// server in the network sandbox: a file queued from the media row's menu is
// fetched byte-exact; playing the item while it is fetched stops the worker
// and closes the file before playback opens it; closing the item resumes the
// queue, which completes the same file.
#include "TestMain.h"
#include "model/ContentOverlap.h"
#include "ContentServer.h"
#include "widgets/MessageDialog.h"
#include "app/MainWindow.h"
#include "widgets/IconButton.h"
#include "course/CoursePage.h"
#include "course/LibraryPage.h"
#include "course/AddCourseForm.h"
#include "course/MediaRow.h"
#include "course/SidePanel.h"
#include "downloads/DownloadWorker.h"
#include "downloads/DownloadQueue.h"
#include "downloads/DownloadsPage.h"
#include "downloads/DownloadRow.h"
#include "media/Decoder.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "widgets/Spinner.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using media_test::ContentServer;

class TestDownloadWin : public QObject {
    Q_OBJECT

    QTemporaryDir m_clips;
    ContentServer m_srv;
    QByteArray m_audio; // the course's audio file as the server has it
    const QString m_id = "64d1d0a0c0ffee00000005a1";

    // Clicks at a widget's centre through its window.
    static void Click(QWidget* w, Qt::MouseButton button) {
        QWidget* top = w->window();
        const QPoint at = w->mapTo(top, w->rect().center());
        QVERIFY(!w->size().isEmpty());
        // Right after start the offscreen platform may not list the window
        // at a point yet; the window's own lookup gives the same widget.
        QWidget* hit = QApplication::widgetAt(top->mapToGlobal(at));
        if (!hit) hit = top->childAt(at);
        QVERIFY2(hit == w || w->isAncestorOf(hit), hit ? hit->metaObject()->className() : "none");
        QTest::mouseClick(top->windowHandle(), button, {}, at);
    }

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        if (!ContentServer::Available()) QSKIP("needs the test server (netbox)");
        // Twelve seconds of tone: small, but long enough to be fetched slowly.
        const QString m4a = m_clips.filePath("a.m4a"), velo = m_clips.filePath("a.velo");
        QCOMPARE(QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=12",
                                              "-c:a", "aac", "-b:a", "128k", m4a}),
                 0);
        QCOMPARE(QProcess::execute(VELO_EXE, {"pack", m4a, velo}), 0);
        QFile f(velo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        m_audio = f.readAll();
        m_srv.Put(m_id + ".velo", m_audio);
        QFile info(m_srv.CourseDir() + "/info.json");
        QVERIFY(info.open(QIODevice::WriteOnly));
        info.write(R"({"name": "Download course", "desc": "<p>One audio item.</p>"})");
        QFile data(m_srv.CourseDir() + "/data.json");
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.write(QString(R"([{"_id": "%1", "type": "aud", "stat": 1, "name": "Tone to keep", "time": 12,
                               "size": [%2, 0], "cdn": [2, 0]}])")
                       .arg(m_id)
                       .arg(m_audio.size())
                       .toUtf8());
    }

    // "Delete File" on the item the queue is fetching: the worker stops and
    // closes the file before it goes, and the entry starts again from byte 0
    // (it never writes on into the deleted file, nor reports it complete).
    void deleteFileWhileFetched() {
        const QByteArray lid = QByteArray::fromHex(m_srv.lid.toLatin1());
        const QByteArray cid = QByteArray::fromHex(m_srv.cid.toLatin1());
        QTemporaryDir dir;
        QVERIFY(Database::Open(dir.filePath("data")));
        const QString folder = dir.filePath("course");
        QCOMPARE(AddCourseForm::Store(lid, cid, folder), AddCourseForm::Ok);
        Settings settings;
        Settings::setInstance(&settings);
        settings.SetLanguage("English");
        settings.ltr = true;
        m_srv.Faults(QString(R"({"rules":[{"host":"dl0","rate":%1}]})").arg(m_audio.size() / 20).toUtf8());

        MainWindow win;
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        DownloadQueue* queue = win.downloadQueue();
        queue->SetWindow(0, 24);
        win.Course(lid, cid);
        QTRY_VERIFY_WITH_TIMEOUT(win.sidePanel()->coursePage()->isVisible(), 20000);
        MediaRow* row = win.sidePanel()->coursePage()->findChildren<MediaRow*>().value(0);
        QVERIFY(row);
        const QString file = folder + "/" + m_id + ".velo";
        win.AddDownload(row, false);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > m_audio.size() / 10, 20000);
        QVERIFY(queue->worker()->busy);
        // The transfer under way stays slow; the next one runs at full speed.
        m_srv.Faults(R"({"rules":[]})");
        const int logged = m_srv.Log().size();

        // "Delete File" in the row's menu, then in its confirmation.
        Click(row, Qt::RightButton);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        QAction* del = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == "Delete File") del = a;
        QVERIFY(del);
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(del).center());
        QPushButton* confirm = nullptr;
        QTRY_VERIFY(confirm = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<MessageDialog*>(w); d && d->isVisible())
                    for (QPushButton* b : d->findChildren<QPushButton*>())
                        if (b->text() == "Delete File") return b;
            return static_cast<QPushButton*>(nullptr);
        }());
        QVERIFY(QTest::qWaitForWindowExposed(confirm->window()));
        Click(confirm, Qt::LeftButton);

        // The worker let go of the file before it was deleted; its stop report
        // starts the entry again, from the first byte, and it completes the file.
        QTRY_VERIFY_WITH_TIMEOUT(queue->entries().isEmpty(), 60000);
        QFile got(file);
        QVERIFY(got.open(QIODevice::ReadOnly));
        QVERIFY(got.readAll() == m_audio);
        const QList<media_test::LoggedRequest> log = m_srv.Log().mid(logged);
        QVERIFY(!log.isEmpty());
        QCOMPARE(log.first().query.queryItemValue("bytes"), QString("0"));
        // Not closed: the window's close quits the application, which ends
        // every event loop the next test would run.
        Settings::setInstance(nullptr);
    }

    void queueThroughTheWindow() {
        const QByteArray lid = QByteArray::fromHex(m_srv.lid.toLatin1());
        const QByteArray cid = QByteArray::fromHex(m_srv.cid.toLatin1());
        QTemporaryDir dir;
        QVERIFY(Database::Open(dir.filePath("data")));
        const QString folder = dir.filePath("course");
        QCOMPARE(AddCourseForm::Store(lid, cid, folder), AddCourseForm::Ok);
        Settings settings;
        Settings::setInstance(&settings);
        settings.SetLanguage("English");
        settings.ltr = true;
        // The queue fetches from dl0, slowly (about 20 s for the whole file),
        // so that the play below comes in the middle; playback streams from
        // the item's own servers (dl2, dl3) at full speed.
        m_srv.Faults(QString(R"({"rules":[{"host":"dl0","rate":%1}]})").arg(m_audio.size() / 20).toUtf8());

        MainWindow win;
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        DownloadQueue* queue = win.downloadQueue();
        QVERIFY(queue);
        auto* page = qobject_cast<DownloadsPage*>(win.sidePanel()->downloads());
        QVERIFY(page && page->queue() == queue);
        QCOMPARE(page->parentWidget(), win.sidePanel());
        queue->SetWindow(0, 24); // what the settings page does with a stored window

        // The library's "Scheduled Downloads" button opens the page; back returns.
        QTRY_VERIFY(win.sidePanel()->library()->isVisible());
        Click(win.sidePanel()->library()->downloadsButton(), Qt::LeftButton);
        QTRY_VERIFY(page->isVisible());
        QVERIFY(!win.sidePanel()->library()->isVisible());
        QVERIFY(!page->emptyNotice()->isHidden());
        Click(page->backButton(), Qt::LeftButton);
        QTRY_VERIFY(win.sidePanel()->library()->isVisible());
        QVERIFY(!page->isVisible());

        win.Course(lid, cid);
        QTRY_VERIFY_WITH_TIMEOUT(win.sidePanel()->coursePage()->isVisible(), 20000);
        MediaRow* row = win.sidePanel()->coursePage()->findChildren<MediaRow*>().value(0);
        QVERIFY(row);
        const QString file = folder + "/" + m_id + ".velo";

        // Right-click the row, pick "Add to Download List" in its menu.
        Click(row, Qt::RightButton);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        QAction* add = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == "Add to Download List") add = a;
        QVERIFY(add);
        const QPoint at = menu->actionGeometry(add).center();
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(queue->entries().size(), 1);
        DownloadEntryPtr entry = queue->entries().value(0);
        QCOMPARE(entry->mid, QByteArray::fromHex(m_id.toLatin1()));
        QCOMPARE(entry->size, qint64(m_audio.size()));
        QCOMPARE(entry->name, QString("Tone to keep"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > m_audio.size() / 10, 20000);
        QVERIFY(queue->worker()->busy);

        // Play it: when the open returns to the event loop, the worker has
        // stopped and closed the file, and the queue is paused.
        QSignalSpy started(win.decoder(), &Decoder::Started);
        Click(row, Qt::LeftButton);
        QCOMPARE(win.currentRow(), row);
        QVERIFY(!queue->worker()->busy);
        QVERIFY(queue->paused());
        QVERIFY(started.wait(20000));
        // Playback continued the file that the queue had begun.
        QList<media_test::LoggedRequest> streamed;
        for (const auto& r : m_srv.Log())
            if (r.label != "dl0") streamed << r;
        QVERIFY(!streamed.isEmpty());
        // Asked from 4 KiB before the end of what the queue had fetched.
        const qint64 from = streamed.first().query.queryItemValue("bytes").toLongLong() + ContentOverlap::span;
        QVERIFY(from > m_audio.size() / 10 && from < m_audio.size());
        QTRY_COMPARE(entry->state, -1);

        // Close the item: the queue resumes, takes the same file only once
        // the decoder has closed it, and completes it.
        QSignalSpy closed(win.decoder(), &Decoder::Closed);
        win.Stop(false, false);
        QVERIFY(!queue->paused());
        // Not handed to the worker (which may already have found the file
        // complete, streamed by the play, and let it go again).
        QVERIFY(!queue->worker()->busy);
        QVERIFY(!page->rowOf(entry)->indicator()->Spinning());
        QTRY_VERIFY_WITH_TIMEOUT(queue->worker()->busy || queue->entries().isEmpty(), 20000);
        QCOMPARE(closed.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(queue->entries().isEmpty(), 60000);
        QFile got(file);
        QVERIFY(got.open(QIODevice::ReadOnly));
        QVERIFY(got.readAll() == m_audio);
        QSqlQuery q("SELECT COUNT(*) FROM downloads");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);

        // Complete now: the menu no longer offers it.
        std::unique_ptr<QMenu> again(row->BuildMenu());
        for (QAction* a : again->actions())
            QVERIFY(a->text() != "Add to Download List");
        win.close();
    }
};

TARSILO_TEST_MAIN(TestDownloadWin)
#include "tst_downloadwin.moc"
