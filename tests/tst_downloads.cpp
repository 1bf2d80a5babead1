// The download queue, its worker and the downloads page, against the test
// publisher server in the network sandbox (tools/netbox.sh).
#include "model/ContentOverlap.h"
#include "TestMain.h"
#include "ContentServer.h"
#include "ViewTestPlatform.h"
#include "app/Startup.h"
#include "widgets/Spinner.h"
#include "widgets/IconButton.h"
#include "downloads/DownloadWorker.h"
#include "downloads/DownloadQueue.h"
#include "downloads/DownloadsPage.h"
#include "downloads/DownloadRow.h"
#include "store/AppGlobals.h"
#include "store/BrandConfig.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTextDocument>
#include <QtTest>

#include <ctime>
#include <memory>

using media_test::ContentServer;

namespace {
QByteArray Id(int n) {
    return QByteArray::fromHex(QByteArray::number(0xabc000 + n, 16).rightJustified(24, '0'));
}
QDateTime At(int h, int m = 0, int s = 0, int day = 15) {
    return QDateTime(QDate(2026, 12, day), QTime(h, m, s));
}
// Sets the process's time zone (TZ) for one scope, then puts the old one back.
struct ZoneScope {
    QByteArray old;
    bool had;
    explicit ZoneScope(const QByteArray& zone) : old(qgetenv("TZ")), had(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneScope() {
        if (had)
            qputenv("TZ", old);
        else
            qunsetenv("TZ");
        tzset();
    }
};
struct Req {
    QString label, scheme;
    QUrlQuery query;
    int n = 0; // the host's request number
};
} // namespace

class TestDownloads : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_folder; // the course's storage folder
    Settings* m_settings = nullptr;
    RecordingPlatform m_platform;
    ContentServer m_srv;
    QByteArray m_lid, m_cid;
    QDateTime m_now = At(12);
    QTranslator m_translator;

    std::unique_ptr<DownloadQueue> Queue(int retrySteps = 2, int timeoutMs = 0) {
        auto queue = std::make_unique<DownloadQueue>();
        queue->SetClock([this] { return m_now; });
        QMetaObject::invokeMethod(
            queue->worker(),
            [w = queue->worker(), retrySteps, timeoutMs] { w->SetTimings(retrySteps, timeoutMs); },
            Qt::BlockingQueuedConnection);
        return queue;
    }
    // The Pause/Download button's icon as the page shows the queue's state.
    static QString Icon(const DownloadQueue& queue) {
        return DownloadsPage::PauseIcon(queue.inWindow(), queue.paused());
    }
    QByteArray Serve(int n, qint64 size) {
        const QByteArray bytes = ContentServer::RandomBytes(size).left(int(size));
        m_srv.Put(DownloadQueue::FileName(Id(n), false), bytes);
        return bytes;
    }
    QString Local(int n) const { return m_folder + "/" + DownloadQueue::FileName(Id(n), false); }
    QByteArray LocalBytes(int n) const {
        QFile f(Local(n));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void Add(DownloadQueue& queue, int n, qint64 size, const QString& name = QString()) {
        queue.Add(m_lid, m_cid, Id(n), false, size, name.isEmpty() ? QString("Item %1").arg(n) : name);
    }
    QList<Req> Requests() {
        QList<Req> out;
        for (const QByteArray& line : m_srv.Control("/log").split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (!o.value("label").toString().startsWith("dl")) continue;
            out.append({o.value("label").toString(), o.value("scheme").toString(),
                        QUrlQuery(o.value("query").toString()), o.value("n").toInt()});
        }
        // Logged when answered; a held answer comes late, so order by number.
        std::stable_sort(out.begin(), out.end(),
                         [](const Req& a, const Req& b) { return a.label == b.label ? a.n < b.n : false; });
        return out;
    }
    static int StoredRows() {
        QSqlQuery q("SELECT COUNT(*) FROM downloads");
        return q.next() ? q.value(0).toInt() : -1;
    }
    static bool Wait(const std::function<bool()>& f, int ms = 20000) {
        QElapsedTimer t;
        t.start();
        while (!f()) {
            if (t.elapsed() > ms) return false;
            QTest::qWait(20);
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        QVERIFY(Database::Open(m_dir.path()));
        m_settings = new Settings;
        Settings::setInstance(m_settings);
        m_settings->ltr = true;
        QVERIFY(Startup::LoadTranslation(m_translator, "English"));
        QCoreApplication::installTranslator(&m_translator);
        siteBase = MakeSiteBase(QString::fromLatin1(BrandConfig::siteHost), "English");
        m_lid = QByteArray::fromHex(m_srv.lid.toLatin1());
        m_cid = QByteArray::fromHex(m_srv.cid.toLatin1());
        m_folder = m_dir.path() + "/course";
        QDir().mkpath(m_folder);
    }
    void init() {
        QSqlQuery("DELETE FROM downloads").exec();
        QSqlQuery("DELETE FROM courses").exec();
        QSqlQuery q;
        q.prepare("INSERT INTO courses (lid, cid, path) VALUES (?, ?, ?)");
        q.addBindValue(m_lid);
        q.addBindValue(m_cid);
        q.addBindValue(m_folder);
        QVERIFY(q.exec());
        QDir(m_folder).removeRecursively();
        QDir().mkpath(m_folder);
        m_now = At(12);
        if (ContentServer::Available()) m_srv.Reset();
    }

    // --- night window -------------------------------------------------------

    void windowArithmetic_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("till");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<qint64>("timerMs");
        const qint64 s = 1000, h = 3600 * s;
        QTest::newRow("2-6 at 01:00") << At(1) << 2 << 6 << false << h + s;
        QTest::newRow("2-6 at 02:00:00") << At(2) << 2 << 6 << false << s;
        QTest::newRow("2-6 at 02:00:01") << At(2, 0, 1) << 2 << 6 << true << 4 * h;
        QTest::newRow("2-6 at 05:59:59") << At(5, 59, 59) << 2 << 6 << true << 2 * s;
        QTest::newRow("2-6 at 06:00:01") << At(6, 0, 1) << 2 << 6 << false << 20 * h;
        QTest::newRow("2-6 at 07:00") << At(7) << 2 << 6 << false << 19 * h + s;
        QTest::newRow("22-24 at 23:30") << At(23, 30) << 22 << 24 << true << h / 2 + s;
        QTest::newRow("22-24 at 00:00:01") << At(0, 0, 1, 16) << 22 << 24 << false << 22 * h;
        QTest::newRow("22-24 at 21:00") << At(21) << 22 << 24 << false << h + s;
        QTest::newRow("0-24 at 12:00") << At(12) << 0 << 24 << true << 12 * h + s;
    }
    void windowArithmetic() {
        QFETCH(QDateTime, now);
        QFETCH(int, from);
        QFETCH(int, till);
        QFETCH(bool, inside);
        QFETCH(qint64, timerMs);
        const DownloadQueue::WindowCheck c = DownloadQueue::Check(now, from, till);
        QCOMPARE(c.inside, inside);
        QCOMPARE(c.timerMs, timerMs);
    }

    // Days with a clock change. An edge in a skipped hour moves to the first
    // time after it that exists, so the window opens that night and the timer
    // never fires at once again and again; durations are real elapsed time.
    void windowOnClockChangeDays_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("till");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<qint64>("timerMs");
        const qint64 s = 1000, m = 60 * s, h = 60 * m;
        // Berlin, 29 March 2026: 02:00 becomes 03:00.
        const QByteArray berlin = "Europe/Berlin";
        const QDate spring(2026, 3, 29), autumn(2026, 10, 25);
        QTest::newRow("spring 2-6 at 01:30: opens at 03:00")
            << berlin << spring << QTime(1, 30) << 2 << 6 << false << 30 * m + s;
        QTest::newRow("spring 2-6 at 03:30: open")
            << berlin << spring << QTime(3, 30) << 2 << 6 << true << 2 * h + 30 * m + s;
        QTest::newRow("spring 1-2 at 01:30: closes at 03:00")
            << berlin << spring << QTime(1, 30) << 1 << 2 << true << 30 * m + s;
        QTest::newRow("spring 2-3 at 03:30: empty tonight")
            << berlin << spring << QTime(3, 30) << 2 << 3 << false << 22 * h + 30 * m + s;
        QTest::newRow("eve 2-6 at 12:00: tomorrow at 03:00")
            << berlin << spring.addDays(-1) << QTime(12, 0) << 2 << 6 << false << 14 * h + s;
        // Santiago, 6 September 2026: midnight becomes 01:00.
        const QByteArray santiago = "America/Santiago";
        const QDate chile(2026, 9, 6);
        QTest::newRow("midnight gap 22-24 at 23:30: closes at 01:00")
            << santiago << chile.addDays(-1) << QTime(23, 30) << 22 << 24 << true << 30 * m + s;
        QTest::newRow("midnight gap 0-6 at 01:30: open")
            << santiago << chile << QTime(1, 30) << 0 << 6 << true << 4 * h + 30 * m + s;
        QTest::newRow("midnight gap 0-6 at 12:00 the day before: tomorrow at 01:00")
            << santiago << chile.addDays(-1) << QTime(12, 0) << 0 << 6 << false << 12 * h + s;
        // Berlin, 25 October 2026: 03:00 goes back to 02:00, a 25-hour day.
        QTest::newRow("autumn 1-4 at 01:30")
            << berlin << autumn << QTime(1, 30) << 1 << 4 << true << 3 * h + 30 * m + s;
        QTest::newRow("autumn 5-6 at 07:00 the day before")
            << berlin << autumn.addDays(-1) << QTime(7, 0) << 5 << 6 << false << 23 * h + s;
    }
    void windowOnClockChangeDays() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        QFETCH(QTime, time);
        QFETCH(int, from);
        QFETCH(int, till);
        QFETCH(bool, inside);
        QFETCH(qint64, timerMs);
        ZoneScope tz(zone);
        const QDateTime now(day, time);
        QVERIFY(now.isValid());
        const DownloadQueue::WindowCheck c = DownloadQueue::Check(now, from, till);
        QCOMPARE(c.inside, inside);
        QCOMPARE(c.timerMs, timerMs);
    }

    // The clock jumps under the queue: the machine sleeps over the closing
    // edge (the edge timer counts only time awake), then the clock is set
    // back into the window. The queue reads the clock at each pick and once
    // a minute, and follows it.
    void windowFollowsClockJumps() {
        auto queue = Queue();
        m_now = At(5, 50);
        queue->SetWindow(2, 6);
        QVERIFY(queue->inWindow());
        QVERIFY(queue->recheckTimer()->isActive());
        QVERIFY(queue->recheckTimer()->interval() <= 60 * 1000);

        m_now = At(9); // woke up after the edge; its timer has not fired
        Add(*queue, 1, 1000);
        QVERIFY(!queue->inWindow());
        QVERIFY(!queue->worker()->busy);
        QVERIFY(!queue->current());
        QCOMPARE(Icon(*queue), QString("pause"));
        QCOMPARE(queue->timer()->interval(), 17 * 3600 * 1000 + 1000); // 02:00:01 tomorrow

        m_now = At(3);                   // the clock is set back
        queue->recheckTimer()->start(1); // the minute's check comes now
        QTRY_VERIFY(queue->inWindow());
        queue->recheckTimer()->start(60 * 1000);
        QCOMPARE(queue->current(), queue->entries().value(0));
        QCOMPARE(Icon(*queue), QString("pause_on"));
        QCOMPARE(queue->timer()->interval(), 3 * 3600 * 1000 + 1000); // 06:00:01
    }

    // Window 2 to 6 driven through its edges with the injected clock: the
    // timer is armed for each next edge, files are fetched only inside.
    void windowEdgesDriveTheWorker() {
        if (!ContentServer::Available()) QSKIP("needs the test server (netbox)");
        m_srv.Faults(R"({"rules":[{"host":"dl*","rate":65536}]})");
        Serve(1, 2000000);
        auto queue = Queue();
        m_now = At(1);
        queue->SetWindow(2, 6);
        QVERIFY(queue->windowOn());
        Add(*queue, 1, 2000000);
        QVERIFY(!queue->inWindow());
        QCOMPARE(queue->timer()->interval(), 3600 * 1000 + 1000);
        QCOMPARE(Icon(*queue), QString("pause"));
        QTest::qWait(300);
        QVERIFY(!queue->worker()->busy);
        QVERIFY(Requests().isEmpty());

        m_now = At(2, 0, 1); // the timer fires
        queue->CheckWindow();
        QVERIFY(queue->inWindow());
        QCOMPARE(Icon(*queue), QString("pause_on"));
        QCOMPARE(queue->timer()->interval(), 4 * 3600 * 1000);
        QVERIFY(Wait([&] { return QFileInfo(Local(1)).size() > 100000; }));
        const DownloadEntryPtr entry = queue->entries().value(0);
        QVERIFY(queue->Fetching(entry));
        QVERIFY(Wait([&] { return entry->fraction > 0; }));

        m_now = At(6, 0, 1); // the timer fires at the end
        queue->CheckWindow();
        QVERIFY(!queue->inWindow());
        QCOMPARE(queue->timer()->interval(), 20 * 3600 * 1000);
        QVERIFY(Wait([&] { return entry->state == -1; }));
        QVERIFY(!queue->Fetching(entry));
        QVERIFY(!queue->hasFailed());
        const qint64 kept = QFileInfo(Local(1)).size();
        QVERIFY(kept > 0 && kept < 2000000);
        QCOMPARE(Icon(*queue), QString("pause"));
    }

    // --- fetching -------------------------------------------------------------

    // The first request of a file and the retries after requests that get no
    // answer (the transfer time-out): every try goes out over TLS, the query keeps
    // its values and its offset is 4 KiB before the file's length (the overlap the
    // answer must repeat).
    void retriesKeepTheQueryOverTls() {
        if (!ContentServer::Available()) QSKIP("needs the test server (netbox)");
        m_srv.Faults(R"({"rules":[{"host":"dl0","request":[1,2],"hang":2}]})");
        const QByteArray want = Serve(2, 300000);
        {
            QFile f(Local(2)); // a partial file left by streaming
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(want.left(12345));
        }
        auto queue = Queue(2, 400);
        queue->SetWindow(0, 24);
        Add(*queue, 2, 300000);
        QVERIFY(Wait([&] { return queue->entries().isEmpty(); }));
        QCOMPARE(LocalBytes(2), want);
        QCOMPARE(StoredRows(), 0);

        QVERIFY(Wait([&] { return Requests().size() == 3; })); // the held answers are logged late
        const QList<Req> log = Requests();
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(log[i].label, QString("dl0"));
            QCOMPARE(log[i].scheme, QString("https"));
            QCOMPARE(log[i].query.toString(), QString("r=%1&f=3&v=33&bytes=8249").arg(i));
        }
    }

    // Connections cut in the middle: each new request starts 4 KiB before the
    // file's length, until the file is byte-exact.
    void resumesAfterCutsUntilByteExact() {
        if (!ContentServer::Available()) QSKIP("needs the test server (netbox)");
        m_srv.Faults(R"({"rules":[{"host":"dl0","request":[1,2,3],"cut":100000}]})");
        const QByteArray want = Serve(12, 350000);
        auto queue = Queue();
        queue->SetWindow(0, 24);
        Add(*queue, 12, 350000);
        QVERIFY(Wait([&] { return queue->entries().isEmpty(); }));
        QCOMPARE(LocalBytes(12), want);
        // Every request starts at 0 or 4 KiB before a cut. (The
        // HTTP client may repeat a request on its own when the server closes
        // early, which uses up a cut of the plan.)
        QStringList offsets;
        for (const Req& r : Requests())
            if (!offsets.contains(r.query.queryItemValue("bytes")))
                offsets << r.query.queryItemValue("bytes");
        QVERIFY2(offsets.size() >= 2, qPrintable(offsets.join(',')));
        QCOMPARE(offsets.first(), QString("0"));
        for (int i = 1; i < offsets.size(); ++i)
            // Each cut answer brought 100,000 bytes, the first 4 KiB of them the overlap.
            QCOMPARE(offsets[i], QString::number(i * (100000 - ContentOverlap::span)));
    }

    // A 302 hands the file over to dl2 (r back to 0). One 400 on a resumed range keeps
    // the bytes and asks again after the pause; a second one in a row says the server's
    // file is not the one they came from: the file starts again from byte 0 with f=0.
    // Each row lists the requests as host r f bytes.
    void handOverAndRangeRefusal_data() {
        QTest::addColumn<QByteArray>("faults");
        QTest::addColumn<QStringList>("requests");
        QTest::newRow("302") << QByteArray(R"({"rules":[{"host":"dl0","request":1,"status":302}]})")
                             << QStringList{"dl0 0 3 904", "dl2 0 3 904"};
        QTest::newRow("400 once") << QByteArray(R"({"rules":[{"host":"dl0","request":1,"status":400}]})")
                                  << QStringList{"dl0 0 3 904", "dl0 1 3 904"};
        QTest::newRow("400 twice in a row")
            << QByteArray(R"({"rules":[{"host":"dl0","request":[1,2],"status":400}]})")
            << QStringList{"dl0 0 3 904", "dl0 1 3 904", "dl0 0 0 0"};
    }
    void handOverAndRangeRefusal() {
        if (!ContentServer::Available()) QSKIP("needs the test server (netbox)");
        QFETCH(QByteArray, faults);
        QFETCH(QStringList, requests);
        m_srv.Faults(faults);
        const QByteArray want = Serve(3, 200000);
        {
            QFile f(Local(3));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(want.left(5000));
        }
        auto queue = Queue(2, 0);
        queue->SetWindow(0, 24);
        Add(*queue, 3, 200000);
        QVERIFY(Wait([&] { return queue->entries().isEmpty(); }));
        QCOMPARE(LocalBytes(3), want);
        QStringList seen;
        for (const Req& r : Requests()) {
            QCOMPARE(r.scheme, QString("https"));
            seen << QStringList{r.label, r.query.queryItemValue("r"), r.query.queryItemValue("f"),
                                r.query.queryItemValue("bytes")}
                        .join(' ');
        }
        QCOMPARE(seen, requests);
    }

    // Answers that are not the asked bytes: a captive portal's sign-in page, the whole
    // file with "bytes" ignored, a body of another length, an empty 200. While they last
    // nothing of them lands in the file (it stays the clean prefix it was) and the entry
    // stays queued; once the server answers properly the file completes byte-identical,
    // and the entry leaves the queue only then.
    void onlyAskedBytesLand_data() {
        QTest::addColumn<QByteArray>("faults");
        QTest::newRow("captive portal") << QByteArray(R"({"rules":[{"host":"dl*","portal":true}]})");
        QTest::newRow("whole file, bytes ignored")
            << QByteArray(R"({"rules":[{"host":"dl*","whole":true}]})");
        QTest::newRow("whole file chunked, bytes ignored")
            << QByteArray(R"({"rules":[{"host":"dl*","whole":true,"chunked":true}]})");
        QTest::newRow("the asked length from the wrong byte")
            << QByteArray(R"({"rules":[{"host":"dl*","from":1000}]})");
        QTest::newRow("wrong length")
            << QByteArray(R"({"rules":[{"host":"dl*","body":"0123456789","repeat":1000}]})");
        QTest::newRow("empty 200") << QByteArray(R"({"rules":[{"host":"dl*","body":""}]})");
    }
    void onlyAskedBytesLand() {
        if (!ContentServer::Available()) QSKIP("needs the test server (netbox)");
        QFETCH(QByteArray, faults);
        m_srv.Faults(faults);
        const QByteArray want = Serve(15, 200000);
        {
            QFile f(Local(15)); // a partial file left by streaming
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(want.left(5000));
        }
        auto queue = Queue(2, 0);
        queue->SetWindow(0, 24);
        Add(*queue, 15, 200000);
        DownloadEntryPtr entry = queue->entries().value(0);
        // Whenever the entry is seen gone, its file must be whole.
        bool removedEarly = false;
        auto watch = [&] {
            if (queue->entries().isEmpty() && LocalBytes(15) != want) removedEarly = true;
        };
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1500 && !removedEarly) {
            watch();
            QTest::qWait(20);
        }
        QVERIFY(!removedEarly);
        QCOMPARE(queue->entries().size(), 1);
        QCOMPARE(StoredRows(), 1);
        QVERIFY(LocalBytes(15) == want.left(5000));
        QCOMPARE(entry->state, 0);
        QVERIFY(Requests().size() >= 2); // retried, not given up

        m_srv.Reset(); // the network answers properly again
        QVERIFY(Wait([&] {
            watch();
            return queue->entries().isEmpty() || removedEarly;
        }));
        QVERIFY(!removedEarly);
        QCOMPARE(LocalBytes(15), want);
        QCOMPARE(StoredRows(), 0);
    }

    // Answers that would repeat at once for ever: a chain of hand-overs (a portal that
    // answers 302), a 400 on every request, an empty 200. After the first repeat each
    // waits like a failed reply. A 400 truncates and starts again only when it refused
    // two resumed requests in a row.
    void noRequestLoops_data() {
        QTest::addColumn<QByteArray>("faults");
        QTest::newRow("302 from every server") << QByteArray(R"({"rules":[{"host":"dl*","status":302}]})");
        QTest::newRow("400 on every request") << QByteArray(R"({"rules":[{"host":"dl*","status":400}]})");
        QTest::newRow("empty 200") << QByteArray(R"({"rules":[{"host":"dl*","body":""}]})");
        QTest::newRow("captive portal") << QByteArray(R"({"rules":[{"host":"dl*","portal":true}]})");
    }
    void noRequestLoops() {
        if (!ContentServer::Available()) QSKIP("needs the test server (netbox)");
        QFETCH(QByteArray, faults);
        m_srv.Faults(faults);
        const QByteArray want = Serve(16, 100000);
        {
            QFile f(Local(16));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(want.left(5000));
        }
        auto queue = Queue(10, 0); // a 1 s pause between failed replies
        queue->SetWindow(0, 24);
        Add(*queue, 16, 100000);
        QTest::qWait(3000);
        queue->SetPaused(true, QByteArray());
        QVERIFY(Wait([&] { return !queue->worker()->busy; }, 5000));
        const QList<Req> log = Requests();
        qInfo("%s: %d requests in 3 s", QTest::currentDataTag(), int(log.size()));
        // The first try, one repeat at once, then one a second.
        QVERIFY2(log.size() >= 2 && log.size() <= 6, qPrintable(QString::number(log.size())));
        QCOMPARE(queue->entries().size(), 1);
        if (QByteArray(QTest::currentDataTag()).startsWith("400")) {
            // Truncated once, after the second refusal of a resumed request; bytes=0
            // refused is a failed reply.
            QVERIFY(log.size() >= 3);
            QCOMPARE(log[0].query.queryItemValue("bytes"), QString("904"));
            QCOMPARE(log[1].query.queryItemValue("bytes"), QString("904"));
            for (int i = 2; i < log.size(); ++i)
                QCOMPARE(log[i].query.queryItemValue("bytes"), QString("0"));
            QCOMPARE(QFileInfo(Local(16)).size(), qint64(0));
        } else {
            QVERIFY(LocalBytes(16) == want.left(5000));
        }
    }

    // The content host presents a certificate from a CA the player does not trust:
    // every try fails in the handshake, so no request is ever sent, none goes out in
    // clear, the file stays the prefix it was, and the entry stays queued, retrying.
    // Prints its row of the fault matrix (tools/faultmatrix.sh --window).
    void untrustedContentHost() {
        if (!ContentServer::Available()) QSKIP("needs the test server (netbox)");
        m_srv.Faults(R"({"untrusted":["dl0"]})");
        const QByteArray want = Serve(14, 200000);
        {
            QFile f(Local(14)); // a partial file left by streaming
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(want.left(60000));
        }
        auto queue = Queue(2, 400);
        queue->SetWindow(0, 24);
        Add(*queue, 14, 200000);
        DownloadEntryPtr entry = queue->entries().value(0);
        auto handshakes = [&] {
            int n = 0;
            for (const QByteArray& line : m_srv.Control("/log").split('\n')) {
                const QJsonObject o = QJsonDocument::fromJson(line).object();
                if (o.value("handshake").toString() == "untrusted" && o.value("server").toString() == "dl0")
                    ++n;
            }
            return n;
        };
        QVERIFY(Wait([&] { return handshakes() >= 3; }, 20000));
        const QByteArray disk = LocalBytes(14);
        const int requests = int(Requests().size());
        const bool pass =
            requests == 0 && disk == want.left(60000) && queue->entries().size() == 1 && entry->state <= 0;
        qInfo().noquote() << QString(
                                 "MATRIX|untrusted certificate on dl0 (download worker)|%1|-|"
                                 "refused in %2 handshakes, %3 requests sent, none in clear|%4 / %5 %6|%7|%3")
                                 .arg(entry->state > 0 ? QString::number(entry->state) : QString("none"))
                                 .arg(handshakes())
                                 .arg(requests)
                                 .arg(disk.size())
                                 .arg(want.size())
                                 .arg(want.startsWith(disk) ? "prefix" : "WRONG BYTES")
                                 .arg(pass ? "pass" : "FAIL");
        QCOMPARE(requests, 0);
        QVERIFY(disk == want.left(60000));
        QCOMPARE(queue->entries().size(), 1);
        QVERIFY(entry->state <= 0);
    }

    // Refusals and local failures mark the entry; the next file goes on;
    // Reset Errors makes the failed one eligible again.
    void failuresMarkTheEntry_data() {
        QTest::addColumn<QByteArray>("faults");
        QTest::addColumn<bool>("badFolder");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("tip");
        QTest::newRow("404") << QByteArray(R"({"rules":[{"host":"dl0","request":1,"status":404}]})") << false
                             << 404 << "404";
        QTest::newRow("500") << QByteArray(R"({"rules":[{"host":"dl0","request":1,"status":500}]})") << false
                             << 500 << "500";
        QTest::newRow("open") << QByteArray(R"({"rules":[]})") << true << 2
                              << "Error 5 occurred while opening the file.";
    }
    void failuresMarkTheEntry() {
        if (!ContentServer::Available()) QSKIP("needs the test server (netbox)");
        QFETCH(QByteArray, faults);
        QFETCH(bool, badFolder);
        QFETCH(int, code);
        QFETCH(QString, tip);
        m_srv.Faults(faults);
        const QByteArray want = Serve(4, 50000);
        if (badFolder) { // the file's place is taken by a folder: it cannot be opened
            QDir().mkpath(Local(4));
        }
        auto queue = Queue();
        queue->SetWindow(0, 24);
        QVERIFY(!queue->hasFailed());
        Add(*queue, 4, 50000);
        DownloadEntryPtr failed = queue->entries().value(0);
        QVERIFY(Wait([&] { return failed->state > 0; }));
        QCOMPARE(failed->state, code);
        QCOMPARE(DownloadRow::Message(failed->state, failed->detail), tip);
        QVERIFY(!queue->Fetching(failed));
        QVERIFY(queue->hasFailed());
        QCOMPARE(StoredRows(), 1);

        // Every entry has failed: nothing more is fetched until Reset Errors.
        const int before = Requests().size();
        QTest::qWait(300);
        QCOMPARE(Requests().size(), before);

        if (badFolder) QDir(Local(4)).removeRecursively();
        queue->ResetErrors();
        QVERIFY(!queue->hasFailed());
        QVERIFY(Wait([&] { return queue->entries().isEmpty(); }));
        QCOMPARE(LocalBytes(4), want);
    }

    // "Delete Files" removes the course's folder while its files stay queued:
    // the worker makes the folder again and fetches the file.
    void removedCourseFolderComesBack() {
        if (!ContentServer::Available()) QSKIP("needs the test server (netbox)");
        const QByteArray want = Serve(5, 60000);
        QVERIFY(QDir(m_folder).removeRecursively());
        auto queue = Queue();
        queue->SetWindow(0, 24);
        Add(*queue, 5, 60000);
        QVERIFY(Wait([&] { return queue->entries().isEmpty(); }));
        QCOMPARE(LocalBytes(5), want);
    }

    // A full volume: the missing part does not fit, code 1 before any request.
    // A tmpfs mount works here because the sandbox has its own mount namespace.
    void fullVolumeBeforeAnyRequest() {
        if (!ContentServer::Available()) QSKIP("needs the test server (netbox)");
        const QString small = m_dir.path() + "/small";
        QDir().mkpath(small);
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=1m", "tmpfs", small}) != 0)
            QSKIP("cannot mount a tmpfs here");
        struct Unmount {
            QString dir;
            ~Unmount() { QProcess::execute("umount", {dir}); }
        } unmount{small};
        QSqlQuery q;
        q.prepare("UPDATE courses SET path = ?");
        q.addBindValue(small);
        QVERIFY(q.exec());
        Serve(5, 2 * 1024 * 1024);
        auto queue = Queue();
        queue->SetWindow(0, 24);
        Add(*queue, 5, 2 * 1024 * 1024);
        DownloadEntryPtr entry = queue->entries().value(0);
        QVERIFY(Wait([&] { return entry->state > 0; }));
        QCOMPARE(entry->state, 1);
        QCOMPARE(DownloadRow::Message(entry->state, entry->detail),
                 QString("There was not enough disk space to save the file."));
        QVERIFY(Requests().isEmpty());
        QCOMPARE(QFileInfo(small + "/" + DownloadQueue::FileName(Id(5), false)).size(), 0);
    }

    // The volume fills up while the file is fetched: the short write aborts
    // the transfer, which is retried; stopped, the entry fails with code 3 and
    // keeps what was written. With room again it completes byte-exact.
    void volumeFillsDuringTransfer() {
        if (!ContentServer::Available()) QSKIP("needs the test server (netbox)");
        const QString small = m_dir.path() + "/filling";
        QDir().mkpath(small);
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=1m", "tmpfs", small}) != 0)
            QSKIP("cannot mount a tmpfs here");
        struct Unmount {
            QString dir;
            ~Unmount() { QProcess::execute("umount", {dir}); }
        } unmount{small};
        QSqlQuery q;
        q.prepare("UPDATE courses SET path = ?");
        q.addBindValue(small);
        QVERIFY(q.exec());
        m_srv.Faults(R"({"rules":[{"host":"dl*","rate":200000}]})");
        const QByteArray want = Serve(13, 700000);
        const QString local = small + "/" + DownloadQueue::FileName(Id(13), false);
        auto queue = Queue();
        queue->SetWindow(0, 24);
        Add(*queue, 13, 700000);
        DownloadEntryPtr entry = queue->entries().value(0);
        QVERIFY(Wait([&] { return QFileInfo(local).size() >= 100000; }));
        {
            QFile filler(small + "/filler");
            QVERIFY(filler.open(QIODevice::WriteOnly));
            filler.write(QByteArray(1024 * 1024, 'x')); // as much as fits
        }
        const qint64 stuck = QFileInfo(local).size();
        QTest::qWait(800); // short writes, aborts and retries
        QCOMPARE(entry->state, 0);
        queue->TogglePaused();
        QVERIFY(Wait([&] { return entry->state > 0; }));
        QCOMPARE(entry->state, 3);
        QCOMPARE(DownloadRow::Message(entry->state, entry->detail),
                 QString("Error %1 occurred while writing the file.")
                     .arg(int(QFileDevice::ResourceError))); // no space left
        const qint64 kept = QFileInfo(local).size();
        QVERIFY(kept >= stuck && kept < 700000);
        QFile part(local);
        QVERIFY(part.open(QIODevice::ReadOnly));
        QVERIFY(part.readAll() == want.left(int(kept)));
        part.close();

        QVERIFY(QFile::remove(small + "/filler"));
        queue->ResetErrors();
        queue->TogglePaused();
        QVERIFY(Wait([&] { return queue->entries().isEmpty(); }));
        QVERIFY(part.open(QIODevice::ReadOnly));
        QVERIFY(part.readAll() == want);
    }

    // Pausing while the worker sleeps between retries ends the sleep at once;
    // the entry keeps its bytes and resuming continues from them.
    void pauseDuringRetryWait() {
        if (!ContentServer::Available()) QSKIP("needs the test server (netbox)");
        m_srv.Faults(R"({"rules":[{"host":"dl0","request":1,"hang":2}]})");
        const QByteArray want = Serve(6, 150000);
        {
            QFile f(Local(6));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(want.left(60000));
        }
        auto queue = Queue(DownloadWorker::retrySteps, 300); // the real 15 s pause
        queue->SetWindow(0, 24);
        Add(*queue, 6, 150000);
        QTest::qWait(800); // the request has timed out: the worker sleeps
        QVERIFY(queue->worker()->busy);
        DownloadEntryPtr entry = queue->entries().value(0);
        QElapsedTimer t;
        t.start();
        queue->TogglePaused();
        QVERIFY(queue->paused());
        QCOMPARE(Icon(*queue), QString("play_on"));
        QVERIFY(Wait([&] { return !queue->worker()->busy; }, 5000)); // well before 15 s
        qInfo("retry sleep ended %lld ms after the pause", qint64(t.elapsed()));
        QVERIFY(Wait([&] { return entry->state == -1; }));
        QCOMPARE(QFileInfo(Local(6)).size(), qint64(60000));

        queue->TogglePaused();
        QVERIFY(Wait([&] { return queue->entries().isEmpty(); }));
        QCOMPARE(LocalBytes(6), want);
        QVERIFY(Wait([&] { return Requests().size() == 2; }));
        const QList<Req> log = Requests();
        QCOMPARE(log[0].query.toString(), QString("r=0&f=3&v=33&bytes=55904"));
        QCOMPARE(log[1].query.toString(), QString("r=0&f=3&v=33&bytes=55904"));
    }

    // Playing the item being fetched stops the worker and returns only once
    // it has closed the file; closing the item resumes the queue even after
    // the user had paused it. While the item plays, the queue leaves it alone.
    void playbackHoldsItsFile() {
        if (!ContentServer::Available()) QSKIP("needs the test server (netbox)");
        m_srv.Faults(R"({"rules":[{"host":"dl*","rate":131072}]})");
        const QByteArray want7 = Serve(7, 600000);
        const QByteArray want8 = Serve(8, 100000);
        auto queue = Queue();
        queue->SetWindow(0, 24);
        Add(*queue, 7, 600000);
        Add(*queue, 8, 100000);
        DownloadEntryPtr first = queue->entries().value(0);
        QVERIFY(Wait([&] { return QFileInfo(Local(7)).size() > 50000; }));

        queue->SetPaused(true, Id(7));   // the window is about to play item 7
        QVERIFY(!queue->worker()->busy); // the file is closed
        const qint64 held = QFileInfo(Local(7)).size();
        QTest::qWait(300);
        QCOMPARE(QFileInfo(Local(7)).size(), held);
        QVERIFY(Wait([&] { return first->state == -1; }));

        // The user asks for downloads while item 7 plays: item 8 comes, 7 waits.
        queue->TogglePaused(); // paused -> resumes
        QVERIFY(!queue->paused());
        QVERIFY(Wait([&] { return queue->entries().size() == 1; }));
        QCOMPARE(queue->entries().value(0), first);
        QCOMPARE(LocalBytes(8), want8);
        QCOMPARE(QFileInfo(Local(7)).size(), held);

        queue->TogglePaused(); // the user pauses again
        QVERIFY(queue->paused());
        queue->SetPaused(false, QByteArray()); // the item is asked to stop
        QVERIFY(!queue->paused());
        // The decoder may still have the file open: item 7 waits for its close.
        QVERIFY(!queue->worker()->busy);
        QCOMPARE(QFileInfo(Local(7)).size(), held);
        queue->PlayClosed(Id(7));
        QVERIFY(Wait([&] { return queue->entries().isEmpty(); }));
        QCOMPARE(LocalBytes(7), want7);
        QCOMPARE(Requests().last().query.queryItemValue("bytes"),
                 QString::number(ContentOverlap::From(held)));
    }

    // Entries that need no request or have nowhere to go.
    void entriesWithoutRequest() {
        if (!ContentServer::Available()) QSKIP("needs the test server (netbox)");
        const QByteArray want = Serve(9, 1000);
        {
            QFile f(Local(9)); // already complete on disk
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(want);
        }
        // A course that is gone, and an entry that expects no bytes.
        const QByteArray otherCid = Id(99);
        QSqlQuery q;
        q.prepare("INSERT INTO downloads (lid, cid, mid, low, size, name) VALUES (?, ?, ?, 0, 500, 'gone')");
        q.addBindValue(m_lid);
        q.addBindValue(otherCid);
        q.addBindValue(Id(10));
        QVERIFY(q.exec());
        const QString cwdFile = QDir::current().filePath(DownloadQueue::FileName(Id(10), false));
        auto queue = Queue();
        QCOMPARE(queue->entries().size(), 1);
        Add(*queue, 9, 1000);
        Add(*queue, 11, 0);
        QCOMPARE(queue->entries().size(), 3);
        queue->SetWindow(0, 24);
        QVERIFY(Wait([&] { return queue->entries().isEmpty(); }));
        QCOMPARE(StoredRows(), 0);
        QVERIFY(Requests().isEmpty());
        QVERIFY(!QFile::exists(cwdFile));
        QVERIFY(!QFile::exists(m_folder + "/" + DownloadQueue::FileName(Id(10), false)));
    }

    // --- the page -------------------------------------------------------------

    void pageRowsAndNotices() {
        auto queue = Queue();
        auto page = std::make_unique<DownloadsPage>(queue.get());
        page->resize(350, 500);
        page->show();
        QVERIFY(!page->emptyNotice()->isHidden());
        QVERIFY(!page->offNotice()->isHidden());
        QVERIFY(page->pauseButton()->isHidden());
        QVERIFY(page->resetButton()->isHidden());

        const QString longName = QString("A very long item name that never fits in two hundred pixels, ") +
                                 QString("not even close");
        queue->SetWindow(-1, 0);
        Add(*queue, 20, 1000, longName);
        Add(*queue, 20, 1000, longName); // already queued: nothing changes
        QCOMPARE(queue->entries().size(), 1);
        QCOMPARE(StoredRows(), 1);
        QVERIFY(page->emptyNotice()->isHidden());
        DownloadRow* row = page->rowOf(queue->entries().value(0));
        QVERIFY(row->nameLabel()->text().endsWith(QChar(0x2026)));
        QVERIFY(row->nameLabel()->fontMetrics().horizontalAdvance(row->nameLabel()->text()) <= 200);
        QCOMPARE(row->nameLabel()->toolTip(), longName);
        QVERIFY(!row->indicator()); // never started: downloads are off

        // The running indicator stands out on the page's light panel: its arc
        // is drawn in a colour far from the panel's.
        row->SetRunning();
        QTest::qWait(100); // a few turns of the animation
        QVERIFY(row->indicator() && !row->indicator()->isHidden());
        QDir().mkpath(TARSILO_BINARY_DIR "/screens");
        page->grab().save(TARSILO_BINARY_DIR "/screens/downloads-row.png");
        const QColor panel(BrandConfig::palette::side);
        const QImage spinner = row->indicator()->grab().toImage();
        int darkest = 255;
        for (int y = 0; y < spinner.height(); ++y)
            for (int x = 0; x < spinner.width(); ++x) {
                const QColor c = spinner.pixelColor(x, y);
                if (c.alpha() > 0) darkest = qMin(darkest, qGray(c.rgb()));
            }
        QVERIFY2(qGray(panel.rgb()) - darkest > 80, qPrintable(QString::number(darkest)));
        row->SetState(-1, 0);

        // Delete through the window: the button at its centre.
        QTest::qWait(50);
        IconButton* del = row->deleteButton();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        const QPoint centre = del->mapTo(page.get(), del->rect().center());
        QVERIFY(!del->size().isEmpty());
        QWidget* at = QApplication::widgetAt(page->mapToGlobal(centre));
        QVERIFY(at == del || del->isAncestorOf(at));
        QCOMPARE(del->toolTip(), QString("Download Delete"));
        QTest::mouseClick(page->windowHandle(), Qt::LeftButton, {}, centre);
        QCOMPARE(queue->entries().size(), 0);
        QCOMPARE(StoredRows(), 0);
        QVERIFY(!page->emptyNotice()->isHidden());

        queue->SetWindow(1, 2);
        QVERIFY(page->offNotice()->isHidden());
        QVERIFY(!page->pauseButton()->isHidden());
        page->helpButton()->click();
        QCOMPARE(m_platform.opened.value(0), "https://" + siteBase + "/player/help/downloads");

        // A name that looks like markup is shown, and tipped, as written.
        const QString markup = "<img src=\"/dev/zero\">";
        Add(*queue, 21, 1000, markup);
        DownloadRow* marked = page->rowOf(queue->entries().value(0));
        QCOMPARE(marked->nameLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(marked->nameLabel()->text(), markup);
        QTextDocument tip;
        tip.setHtml(marked->nameLabel()->toolTip());
        QCOMPARE(tip.toPlainText(), markup);
    }

    // The page shows what the queue reports, whether it was made before the
    // report or after it: progress, the running indicator, the error mark and
    // the Reset Errors offer; its buttons act on the queue.
    void pageFollowsTheQueue() {
        auto queue = Queue();
        queue->SetWindow(-1, 0); // off: nothing is fetched, the reports come from here
        Add(*queue, 30, 1000);
        Add(*queue, 31, 1000);
        const DownloadEntryPtr first = queue->entries().value(0);
        const DownloadEntryPtr second = queue->entries().value(1);
        auto page = std::make_unique<DownloadsPage>(queue.get());
        page->resize(350, 500);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));

        queue->Progress(first, 0.25, 0, 0);
        QCOMPARE(page->rowOf(first)->progressLabel()->text(), QString("25%"));
        queue->Progress(first, 0.5, 2, 5); // the file could not be opened
        DownloadRow* row = page->rowOf(first);
        QVERIFY(row->errorMark() && !row->errorMark()->isHidden());
        QCOMPARE(row->errorMark()->toolTip(), QString("Error 5 occurred while opening the file."));
        QVERIFY(!page->resetButton()->isHidden());

        // A page made now shows the same.
        {
            DownloadsPage late(queue.get());
            DownloadRow* lateRow = late.rowOf(first);
            QVERIFY(lateRow && lateRow->errorMark() && !lateRow->errorMark()->isHidden());
            QCOMPARE(lateRow->progressLabel()->text(), QString("50%"));
            QVERIFY(!late.resetButton()->isHidden());
            QVERIFY(late.emptyNotice()->isHidden());
            QVERIFY(!late.rowOf(second)->errorMark());
        }

        // Reset Errors through the window: the mark and the offer go.
        const QPoint centre = page->resetButton()->mapTo(page.get(), page->resetButton()->rect().center());
        QVERIFY(!page->resetButton()->size().isEmpty());
        QWidget* at = QApplication::widgetAt(page->mapToGlobal(centre));
        QVERIFY(at == page->resetButton() || page->resetButton()->isAncestorOf(at));
        QTest::mouseClick(page->windowHandle(), Qt::LeftButton, {}, centre);
        QCOMPARE(first->state, 0);
        QVERIFY(!queue->hasFailed());
        QVERIFY(row->errorMark()->isHidden());
        QVERIFY(page->resetButton()->isHidden());

        // The pause button's icon follows the queue; its click pauses the queue.
        // (A window that opens later in the day: nothing is fetched.)
        queue->SetWindow(14, 16);
        QVERIFY(page->offNotice()->isHidden());
        QVERIFY(!page->pauseButton()->isHidden());
        QCOMPARE(page->pauseIcon(), QString("pause"));
        page->pauseButton()->click();
        QVERIFY(queue->paused());
        QCOMPARE(page->pauseIcon(), QString("play"));
        queue->SetPaused(false, QByteArray());
        QCOMPARE(page->pauseIcon(), QString("pause"));
        m_now = At(15);
        queue->SetPaused(true, QByteArray());
        queue->CheckWindow();
        QCOMPARE(page->pauseIcon(), QString("play_on"));

        // A finished file leaves the page with the queue.
        queue->Progress(second, 1.0, 0, 0);
        QVERIFY(!page->rowOf(second));
        QCOMPARE(queue->entries().size(), 1);
    }
};

TARSILO_TEST_MAIN(TestDownloads)
#include "tst_downloads.moc"
