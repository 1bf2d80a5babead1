// The player as tools/killloop.sh drives it: the real main window, database, media
// engine and upload queue, with a seeded random user who opens a course, plays a
// streamed video, seeks, changes settings, reopens the course (a refresh), switches
// the row (a watch report) and hands in exam reports, until the script kills it.
// In a download round the user instead queues another item of the course on the
// downloads list and leaves the download worker to fetch it, with nothing playing.
//
//   killloop-player run DATA COURSE LID CID ITEM JOURNAL SEED [finish|watch]
//   killloop-player run DATA COURSE LID CID ITEM JOURNAL SEED download|download-finish ITEM2
//   killloop-player check DATA
//
// run appends to JOURNAL, after each commit has returned, what the database now holds
// that must survive a kill: "queued <sha1 of the report body>", "stored <second>" (the
// item's resume point), "setting pgain <value>", "at <second>" for the position
// reached, "watch <sha1 of the kept body>" or "watch none" when the watch record
// of the play in progress changes, and "stopping" before a step that stores the
// resume point. With "finish" it plays until the item's
// file is complete, then closes the window as a user would and exits 0. A download
// round writes "download queued" once ITEM2's entry is in the database; with
// "download-finish" it waits until the worker has taken the entry off the list, then
// closes the window and exits 0. With "watch" the user only watches: no seeks, stops
// or other steps, so that the watch record of the play grows until the kill.
//
// check prints "integrity <PRAGMA integrity_check>", "upload <sha1>" for each queued
// report, "watch <sha1>" for the kept watch record of the play in progress, "stored
// <second>" for the item's resume point, "setting pgain <value>" and "download <mid>"
// for each entry of the downloads list.
#include "app/Startup.h"
#include "app/MainWindow.h"
#include "course/CoursePage.h"
#include "course/AddCourseForm.h"
#include "course/MediaRow.h"
#include "course/SidePanel.h"
#include "downloads/DownloadQueue.h"
#include "media/Decoder.h"
#include "net/UploadQueue.h"
#include "platform/Platform.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <unistd.h>

namespace {

QByteArray Sha1(const QByteArray& b) {
    return QCryptographicHash::hash(b, QCryptographicHash::Sha1).toHex();
}

class Journal {
public:
    explicit Journal(const QString& path) : m_file(path) { m_file.open(QIODevice::Append); }
    // Written after the commit it tells of, and on disk before the next step.
    void Line(const QByteArray& line) {
        m_file.write(line + '\n');
        m_file.flush();
        ::fsync(m_file.handle());
    }

private:
    QFile m_file;
};

int Check(const QString& data) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
    // Opened for writing, as the player opens it at start: a kill in the middle of a
    // transaction leaves a hot journal, which only a connection that may write rolls
    // back (one that may only read gets no answer at all). Nothing is written here.
    db.setDatabaseName(data + "/vl5.db");
    if (!db.open()) {
        std::printf("integrity cannot-open\n");
        return 1;
    }
    QSqlQuery q(db);
    std::printf("integrity %s\n",
                q.exec("PRAGMA integrity_check") && q.next() ? qPrintable(q.value(0).toString()) : "failed");
    if (q.exec("SELECT body FROM uploads"))
        while (q.next())
            std::printf("upload %s\n", Sha1(q.value(0).toByteArray()).constData());
    if (q.exec("SELECT val FROM configs WHERE key='wrec'") && q.next())
        std::printf("watch %s\n", Sha1(q.value(0).toByteArray()).constData());
    if (q.exec("SELECT num FROM metas WHERE key=0"))
        while (q.next())
            std::printf("stored %lld\n", q.value(0).toLongLong());
    if (q.exec("SELECT val FROM configs WHERE key='pgain'") && q.next())
        std::printf("setting pgain %s\n", q.value(0).toByteArray().constData());
    if (q.exec("SELECT mid FROM downloads"))
        while (q.next())
            std::printf("download %s\n", q.value(0).toByteArray().toHex().constData());
    return 0;
}

} // namespace

static int Run(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 3 && a[1] == "check") return Check(a[2]);
    const bool download = a.size() == 11 && (a[9] == "download" || a[9] == "download-finish");
    if (a.size() < 9 || a[1] != "run" || (a.size() > 10 && !download)) {
        std::fprintf(stderr,
                     "usage: killloop-player run DATA COURSE LID CID ITEM JOURNAL SEED [finish|watch]\n"
                     "       killloop-player run DATA COURSE LID CID ITEM JOURNAL SEED "
                     "download|download-finish ITEM2\n"
                     "       killloop-player check DATA\n");
        return 2;
    }
    const QString data = a[2], course = a[3];
    const QByteArray lid = QByteArray::fromHex(a[4].toLatin1()), cid = QByteArray::fromHex(a[5].toLatin1());
    const QByteArray item = QByteArray::fromHex(a[6].toLatin1());
    Journal journal(a[7]);
    QRandomGenerator random(a[8].toUInt());
    const bool finish = a.size() > 9 && a[9] == "finish";
    const bool watchOnly = a.size() > 9 && a[9] == "watch";

    QCoreApplication::setApplicationName("Tarsilo");
    if (!Database::Open(data)) return 3;
    auto* settings = new Settings; // lives until the process ends, as in start-up
    Settings::setInstance(settings);
    if (settings->plang.isEmpty()) settings->SetLanguage("English");
    settings->pratea = true; // no fast-playback notice in the way
    QTranslator translator;
    Startup::LoadTranslation(translator, settings->plang);
    QCoreApplication::installTranslator(&translator);
    settings->ltr = Startup::LeftToRight();
    {
        QSqlQuery q;
        q.prepare("SELECT 1 FROM courses WHERE lid=? AND cid=?");
        q.addBindValue(lid);
        q.addBindValue(cid);
        if (!q.exec() || !q.next()) AddCourseForm::Store(lid, cid, course);
    }

    auto* win = new MainWindow;
    const QString file = course + "/" + QString::fromLatin1(item.toHex()) + ".velo";
    QSet<qint64> journaled; // upload rows already written to the journal
    int lastStored = -1;
    QByteArray lastKept; // sha1 of the kept watch record, "none" when there is none
    // Whatever the last step committed: new reports, the kept watch record, the resume point.
    auto note = [&] {
        QSqlQuery q;
        const QByteArray kept = UploadQueue::KeptWatch();
        const QByteArray keptSha = kept.isEmpty() ? QByteArray("none") : Sha1(kept);
        if (keptSha != lastKept) {
            // A kept record that becomes a queued report is journaled as queued first.
            if (keptSha == "none" && !lastKept.isEmpty() && lastKept != "none") {
                if (q.exec("SELECT id, body FROM uploads"))
                    while (q.next())
                        if (!journaled.contains(q.value(0).toLongLong())) {
                            journaled.insert(q.value(0).toLongLong());
                            journal.Line("queued " + Sha1(q.value(1).toByteArray()));
                        }
            }
            lastKept = keptSha;
            journal.Line("watch " + keptSha);
        }
        if (q.exec("SELECT id, body FROM uploads"))
            while (q.next())
                if (!journaled.contains(q.value(0).toLongLong())) {
                    journaled.insert(q.value(0).toLongLong());
                    journal.Line("queued " + Sha1(q.value(1).toByteArray()));
                }
        q.prepare("SELECT num FROM metas WHERE id=? AND key=0");
        q.addBindValue(item);
        if (q.exec() && q.next() && q.value(0).toInt() != lastStored) {
            lastStored = q.value(0).toInt();
            journal.Line("stored " + QByteArray::number(lastStored));
        }
    };
    note(); // reports left from the run before are not new

    MediaRow* row = nullptr;
    auto findRow = [&] {
        row = nullptr;
        if (CoursePage* page = win->sidePanel()->coursePage())
            for (MediaRow* m : page->findChildren<MediaRow*>())
                if (m->id() == item) row = m;
        return row;
    };
    QObject::connect(win->decoder(), &Decoder::Playing, win, [&](int second, bool) {
        if (second < 0) return;
        journal.Line("at " + QByteArray::number(second));
        note(); // the window has handled this position already: a kept watch record
    });

    if (download) {
        // The download round: queue ITEM2 from its row once the course page is up
        // (a second queueing of the same file changes nothing), downloads allowed all
        // day, and leave the worker to it.
        const QByteArray item2 = QByteArray::fromHex(a[10].toLatin1());
        const bool toEnd = a[9] == "download-finish";
        win->downloadQueue()->SetWindow(0, 24);
        bool queued = false;
        auto* poll = new QTimer(win);
        QObject::connect(poll, &QTimer::timeout, win, [&] {
            if (!queued) {
                if (!win->courseOpen()) return;
                CoursePage* page = win->sidePanel()->coursePage();
                if (!page || !page->isVisible()) return;
                for (MediaRow* m : page->findChildren<MediaRow*>())
                    if (m->id() == item2) win->AddDownload(m, false);
                QSqlQuery q;
                q.prepare("SELECT 1 FROM downloads WHERE mid=?");
                q.addBindValue(item2);
                if (q.exec() && q.next()) {
                    journal.Line("download queued");
                    queued = true;
                }
                return;
            }
            if (toEnd && win->downloadQueue()->entries().isEmpty()) {
                win->close();
                QCoreApplication::quit();
            }
        });
        poll->start(100);
        win->Course(lid, cid);
        const int code = app.exec();
        delete win;
        return code;
    }

    enum Step { Opening, Playing } step = Opening;
    win->Rate(15); // 2x: stretches long enough to be reported come soon
    win->Course(lid, cid);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, win, [&] {
        if (step == Opening) {
            if (!win->courseOpen()) win->Course(lid, cid);
            if (findRow() && win->sidePanel()->coursePage()->isVisible()) {
                win->OpenRow(row);
                step = Playing;
            }
            return;
        }
        if (finish) {
            if (QFileInfo(file).size() > 0 &&
                win->decoder()->downloader()->Bytes() >= QFileInfo(file).size() &&
                !win->decoder()->downloader()->IsActive() && win->currentSecond() > 0) {
                journal.Line("stopping");
                win->close(); // stores the position and the report as closing does
                note();
                QCoreApplication::quit();
            }
            return;
        }
        if (watchOnly) {
            note();
            return;
        }
        const quint32 dice = random.bounded(100);
        if (dice < 35) {
            const int available = win->decoder()->Available();
            if (available > 0) win->decoder()->Seek(int(random.bounded(quint32(available + 1))), 0);
        } else if (dice < 55) {
            const int v = int(random.bounded(101u));
            settings->pgain = v;
            settings->Write("pgain", v);
            journal.Line("setting pgain " + QByteArray::number(v));
        } else if (dice < 70) {
            journal.Line("stopping");
            win->Stop(false, false); // the row's report and resume point
            note();
            if (findRow()) win->OpenRow(row);
        } else if (dice < 80) {
            // Exam id, correct answers, then one answer: question id and option (random
            // bytes, so that no two reports are alike).
            QByteArray report = QByteArray::fromHex("eeeeeeeeeeeeeeeeeeeeeeee") + char(0);
            for (int i = 0; i < 13; ++i)
                report += char(random.bounded(256u));
            win->uploads()->QueueUpload(UploadQueue::Exam, lid, cid, report, false);
            note();
        } else if (dice < 88) {
            journal.Line("stopping");
            win->CloseCourse(0, 0, QString()); // back to the library; stores the row's state
            note();
            step = Opening;
            win->Course(lid, cid); // the refresh
        }
        note();
    });
    tick.start(int(250 + random.bounded(300u)));
    const int code = app.exec();
    delete win;
    return code;
}
int main(int argc, char** argv) {
    Platform::EndProcess(Run(argc, argv));
}
