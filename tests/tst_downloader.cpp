// The media byte source against the test publisher server, through the
// network sandbox: progressive download into the media file, host order,
// time-outs, 3xx/4xx/500/5xx answers, the buffering read and file failures.
#include "model/ContentOverlap.h"
#include "TestMain.h"
#include "media/Downloader.h"
#include "store/Settings.h"
#include "ContentServer.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

using namespace media_test;

namespace {

constexpr qint64 fileSize = 3 * 1024 * 1024 + 12345;
const QString fileName = "5f0a0b0c0d0e0f1011121314.velo";

bool waitFor(const std::function<bool()>& cond, int ms) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms) return false;
        QTest::qWait(10);
    }
    return true;
}

// A reader that never stops on its own, with a switch to stop it.
struct Hooks : ReadHooks {
    std::atomic<bool> stop{false};
    std::atomic<bool> seek{false};
    QList<QPair<double, QString>> loading;
    bool Stopping() override { return stop; }
    bool SeekPending() override { return seek; }
    void WaitPlayerDrained() override {}
    void ReportLoading(double fraction, const QString& text) override { loading.append({fraction, text}); }
};

} // namespace

class TestDownloader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void fillsFileAndResumes_data();
    void fillsFileAndResumes();
    void completeFileAsksNothing();
    void hostOrderAndTimeouts();
    void redirectRemovesItsPair();
    void lastPairRemovedEnds580();
    void status500KeepsBytesUnlessTwoHostsAgree_data();
    void status500KeepsBytesUnlessTwoHostsAgree();
    void status4xxBacksOffAndTellsLate();
    void statusAbove500Ends();
    void onlyAskedBytesLand_data();
    void onlyAskedBytesLand();
    void noRequestLoops_data();
    void noRequestLoops();
    void bufferingReadWaitsForCache();
    void stopDuringBufferingIsQuiet();
    void unwritableFileEnds13();
    void fullVolumeEnds14();

private:
    QFile* OpenLocal(const QByteArray& content, QIODevice::OpenMode mode = QIODevice::ReadWrite);
    QString Path() const { return m_dir->filePath(fileName); }
    QByteArray LocalBytes() const {
        QFile f(Path());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    ContentServer m_server;
    QByteArray m_content;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<Downloader> m_dl;
    std::unique_ptr<Settings> m_settings;
};

void TestDownloader::initTestCase() {
    if (!ContentServer::Available()) QSKIP("runs inside tools/netbox.sh with the test publisher server");
    m_settings = std::make_unique<Settings>();
    Settings::setInstance(m_settings.get());
    m_content = ContentServer::RandomBytes(fileSize);
    m_server.Put(fileName, m_content);
}

void TestDownloader::init() {
    m_server.Reset();
    m_settings->pcache = 2;
    m_dir = std::make_unique<QTemporaryDir>();
    m_dl = std::make_unique<Downloader>();
    m_dl->SetRandom([] { return 0u; }); // mask 5 shuffles to [2, 0]
}

void TestDownloader::cleanup() {
    if (m_dl) m_dl->Finish();
    m_dl.reset();
    m_file.reset();
}

QFile* TestDownloader::OpenLocal(const QByteArray& content, QIODevice::OpenMode mode) {
    {
        QFile f(Path());
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }
    m_file = std::make_unique<QFile>(Path());
    m_file->open(mode | QIODevice::Unbuffered);
    return m_file.get();
}

void TestDownloader::fillsFileAndResumes_data() {
    QTest::addColumn<int>("present");
    QTest::newRow("absent file") << 0;
    QTest::newRow("interrupted file") << 777777;
}

void TestDownloader::fillsFileAndResumes() {
    QFETCH(int, present);
    QFile* file = OpenLocal(m_content.left(present));
    QCOMPARE(m_dl->Open(file, fileSize, 1, m_server.RemoteBase() + fileName), present > 0);
    QVERIFY(waitFor([&] { return m_dl->IsReady(); }, 5000));
    QVERIFY(waitFor([&] { return !m_dl->IsActive(); }, 20000));
    QCOMPARE(m_dl->Error(), 0);
    QCOMPARE(m_dl->Bytes(), fileSize);
    QVERIFY(LocalBytes() == m_content);
    const auto log = m_server.Log();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].label, QString("dl0"));
    QCOMPARE(log[0].scheme, QString("https"));
    QCOMPARE(log[0].query.queryItemValue("bytes"), QString::number(ContentOverlap::From(present)));
    QCOMPARE(log[0].query.queryItemValue("r"), QString("0"));
    QCOMPARE(log[0].query.queryItemValue("f"), QString("3"));
    QCOMPARE(log[0].query.queryItemValue("v"), QString("33"));
}

void TestDownloader::completeFileAsksNothing() {
    QFile* file = OpenLocal(m_content);
    QVERIFY(m_dl->Open(file, fileSize, 1, m_server.RemoteBase() + fileName));
    QVERIFY(!m_dl->IsActive());
    QTest::qWait(300);
    QCOMPARE(m_server.Log().size(), 0);
}

void TestDownloader::hostOrderAndTimeouts() {
    // Pairs 0 and 2, shuffled to [2, 0]; the first six requests get no
    // answer, so each ends by its time-out.
    m_server.Faults(R"({"rules":[{"host":"dl*","request":1,"hang":4},)"
                    R"({"host":"dl4","request":2,"hang":4},{"host":"dl0","request":2,"hang":4}]})");
    QFile* file = OpenLocal(QByteArray());
    QVERIFY(!m_dl->Open(file, fileSize, 5, m_server.RemoteBase() + fileName));
    QVERIFY(waitFor([&] { return !m_dl->IsActive(); }, 30000));
    // A request that got no answer is logged when the server gives up on it.
    QVERIFY(waitFor([&] { return m_server.Log().size() == 7; }, 8000));
    const auto log = m_server.Log();
    QStringList hosts;
    for (const auto& r : log)
        hosts << r.label;
    QCOMPARE(hosts.mid(0, 7), QStringList({"dl4", "dl0", "dl5", "dl1", "dl4", "dl0", "dl5"}));
    QVERIFY(LocalBytes() == m_content);
    // Time-out plus back-off: 1 s + 0.2..0.4 s for the first four requests,
    // 2 s + 0.4..0.6 s for the next ones. Gaps are taken from the server's log,
    // so connection set-up on a busy machine moves them by a few hundred ms.
    QList<qint64> gaps;
    for (int i = 1; i < 7; ++i)
        gaps << log[i].time - log[i - 1].time;
    qInfo() << "gaps between requests (ms):" << gaps;
    for (int i = 0; i < 3; ++i)
        QVERIFY2(gaps[i] >= 1000 && gaps[i] < 2000, qPrintable(QString::number(gaps[i])));
    for (int i = 4; i < 6; ++i)
        QVERIFY2(gaps[i] >= 2150 && gaps[i] < 3200, qPrintable(QString::number(gaps[i])));
}

void TestDownloader::redirectRemovesItsPair() {
    m_server.Faults(R"({"rules":[{"host":"dl4","request":1,"status":302}]})");
    QFile* file = OpenLocal(QByteArray());
    m_dl->Open(file, fileSize, 5, m_server.RemoteBase() + fileName);
    QVERIFY(waitFor([&] { return !m_dl->IsActive(); }, 20000));
    QCOMPARE(m_dl->Error(), 0);
    const auto log = m_server.Log();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log[0].label, QString("dl4"));
    // The second request (k = 1) goes to the odd host of the only pair left.
    QCOMPARE(log[1].label, QString("dl1"));
    QVERIFY(LocalBytes() == m_content);
}

void TestDownloader::lastPairRemovedEnds580() {
    m_server.Faults(R"({"rules":[{"host":"dl*","status":301}]})");
    QFile* file = OpenLocal(QByteArray());
    m_dl->Open(file, fileSize, 5, m_server.RemoteBase() + fileName);
    QVERIFY(waitFor([&] { return !m_dl->IsActive(); }, 10000));
    QCOMPARE(m_dl->Error(), 580);
    QCOMPARE(m_server.Log().size(), 2);
}

// One 500 is one host's fault: the bytes stay and the next host is asked. The same
// answer from the other host right after says the server's copy changed: the file
// starts again from byte 0. Each row lists the requests as host and asked byte.
void TestDownloader::status500KeepsBytesUnlessTwoHostsAgree_data() {
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<bool>("stale"); // the file holds bytes the server no longer has
    QTest::addColumn<QStringList>("requests");
    QTest::newRow("500 once") << QByteArray(R"({"rules":[{"host":"dl0","request":1,"status":500}]})") << false
                              << QStringList{"dl0 773681", "dl1 773681"};
    QTest::newRow("500 from both hosts")
        << QByteArray(R"({"rules":[{"host":"dl*","request":1,"status":500}]})") << true
        << QStringList{"dl0 773681", "dl1 773681", "dl0 0"};
}

void TestDownloader::status500KeepsBytesUnlessTwoHostsAgree() {
    QFETCH(QByteArray, faults);
    QFETCH(bool, stale);
    QFETCH(QStringList, requests);
    m_server.Faults(faults);
    const int present = 777777;
    QByteArray held = m_content.left(present);
    if (stale) held.fill('x');
    QFile* file = OpenLocal(held);
    QVERIFY(m_dl->Open(file, fileSize, 1, m_server.RemoteBase() + fileName));
    qint64 least = present; // the file never shrinks on a single 500
    QVERIFY(waitFor(
        [&] {
            least = std::min(least, QFileInfo(file->fileName()).size());
            return !m_dl->IsActive();
        },
        20000));
    QCOMPARE(m_dl->Error(), 0);
    QVERIFY(LocalBytes() == m_content);
    if (!stale) QCOMPARE(least, qint64(present));
    QStringList seen;
    for (const auto& r : m_server.Log()) {
        QCOMPARE(r.scheme, QString("https"));
        seen << r.label + ' ' + r.query.queryItemValue("bytes");
    }
    QCOMPARE(seen, requests);
}

void TestDownloader::status4xxBacksOffAndTellsLate() {
    // One pair: the message may show only after ten failed requests.
    // Request numbers count per host: dl0 and dl1 take turns, eleven fail.
    m_server.Faults(R"({"rules":[{"host":"dl0","request":[1,2,3,4,5,6],"status":404},)"
                    R"({"host":"dl1","request":[1,2,3,4,5],"status":404}]})");
    QFile* file = OpenLocal(QByteArray());
    m_dl->Open(file, fileSize, 1, m_server.RemoteBase() + fileName);
    int requestsAtMessage = -1;
    QVERIFY(waitFor(
        [&] {
            if (requestsAtMessage < 0 && !m_dl->StatusText().isEmpty()) requestsAtMessage = m_dl->Requests();
            return !m_dl->IsActive();
        },
        30000));
    QCOMPARE(requestsAtMessage, 10);
    QCOMPARE(m_dl->Error(), 0);
    QVERIFY(LocalBytes() == m_content);
    QVERIFY(m_dl->StatusText().isEmpty()); // cleared by the first good chunk
    const auto log = m_server.Log();
    QCOMPARE(log.size(), 12);
    QStringList hosts;
    for (const auto& r : log)
        hosts << r.label;
    QCOMPARE(hosts.mid(0, 4), QStringList({"dl0", "dl1", "dl0", "dl1"}));
}

void TestDownloader::statusAbove500Ends() {
    m_server.Faults(R"({"rules":[{"host":"dl*","status":503}]})");
    QFile* file = OpenLocal(QByteArray());
    m_dl->Open(file, fileSize, 1, m_server.RemoteBase() + fileName);
    QVERIFY(waitFor([&] { return !m_dl->IsActive(); }, 10000));
    QCOMPARE(m_dl->Error(), 503);
    QCOMPARE(m_server.Log().size(), 1);
}

// Answers that are not the asked bytes: a captive portal's sign-in page, the whole file
// with "bytes" ignored (with or without a length), the asked length counted from another
// byte, a body of another length, an empty 200. Nothing of them lands in
// the file while they last, the download goes on retrying, and once the server answers
// properly the file completes byte-identical.
void TestDownloader::onlyAskedBytesLand_data() {
    QTest::addColumn<QByteArray>("faults");
    QTest::newRow("captive portal") << QByteArray(R"({"rules":[{"host":"dl*","portal":true}]})");
    QTest::newRow("whole file, bytes ignored") << QByteArray(R"({"rules":[{"host":"dl*","whole":true}]})");
    QTest::newRow("whole file chunked, bytes ignored")
        << QByteArray(R"({"rules":[{"host":"dl*","whole":true,"chunked":true}]})");
    QTest::newRow("the asked length from the wrong byte")
        << QByteArray(R"({"rules":[{"host":"dl*","from":1000}]})");
    QTest::newRow("wrong length") << QByteArray(
        R"({"rules":[{"host":"dl*","body":"0123456789","repeat":1000}]})");
    QTest::newRow("empty 200") << QByteArray(R"({"rules":[{"host":"dl*","body":""}]})");
}

void TestDownloader::onlyAskedBytesLand() {
    QFETCH(QByteArray, faults);
    m_server.Faults(faults);
    const int present = 777777;
    QFile* file = OpenLocal(m_content.left(present));
    QVERIFY(m_dl->Open(file, fileSize, 1, m_server.RemoteBase() + fileName));
    QTest::qWait(1500);
    QCOMPARE(m_dl->Error(), 0);
    QVERIFY(m_dl->IsActive());
    QCOMPARE(m_dl->Bytes(), qint64(present));
    QVERIFY(LocalBytes() == m_content.left(present));
    QVERIFY(m_server.Log().size() >= 2);

    m_server.Reset();
    QVERIFY(waitFor([&] { return !m_dl->IsActive(); }, 20000));
    QCOMPARE(m_dl->Error(), 0);
    QCOMPARE(m_dl->Bytes(), fileSize);
    QVERIFY(LocalBytes() == m_content);
}

// Answers that would repeat at once for ever: a 500 on every request (each truncates and
// starts again), a chain of hand-overs over ten pairs, a 400 on every request, an empty
// 200. After the first repeat each waits like a failed reply.
void TestDownloader::noRequestLoops_data() {
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<int>("mask");
    QTest::newRow("500 on every request") << QByteArray(R"({"rules":[{"host":"dl*","status":500}]})") << 1;
    QTest::newRow("302 from every host of ten pairs")
        << QByteArray(R"({"rules":[{"host":"dl*","status":302}]})") << 1023;
    QTest::newRow("400 on every request") << QByteArray(R"({"rules":[{"host":"dl*","status":400}]})") << 1;
    QTest::newRow("empty 200") << QByteArray(R"({"rules":[{"host":"dl*","body":""}]})") << 1;
}

void TestDownloader::noRequestLoops() {
    QFETCH(QByteArray, faults);
    QFETCH(int, mask);
    m_server.Faults(faults);
    QFile* file = OpenLocal(m_content.left(5000));
    m_dl->Open(file, fileSize, mask, m_server.RemoteBase() + fileName);
    QTest::qWait(3000);
    const int sent = m_dl->Requests();
    m_dl->Finish();
    qInfo("%s: %d requests in 3 s", QTest::currentDataTag(), sent);
    // One pair: pauses of 0.2, 0.4, 0.4, 0.6, 0.6, 0.8 s... after the first repeat.
    QVERIFY2(sent >= 2 && sent <= 10, qPrintable(QString::number(sent)));
    QVERIFY(m_content.startsWith(LocalBytes()));
}

void TestDownloader::bufferingReadWaitsForCache() {
    // 1 MiB on disk, the rest at 1 MiB/s; the reader sits 100 KiB before the
    // end of what has arrived and must wait for 2 MiB more.
    m_server.Faults(R"({"rules":[{"host":"dl*","rate":1048576}]})");
    const qint64 present = 1024 * 1024;
    QFile* file = OpenLocal(m_content.left(int(present)));
    QVERIFY(m_dl->Open(file, fileSize, 1, m_server.RemoteBase() + fileName));
    Hooks hooks;
    m_dl->Seek(present - 100 * 1024, SEEK_SET);
    QByteArray buf(4096, 0);
    QElapsedTimer t;
    t.start();
    const int n = m_dl->Read(hooks, reinterpret_cast<uint8_t*>(buf.data()), buf.size());
    const qint64 waited = t.elapsed();
    QCOMPARE(n, 4096);
    QVERIFY(buf == m_content.mid(int(present - 100 * 1024), 4096));
    QVERIFY(m_dl->Bytes() >= present + 2 * 1024 * 1024);
    qInfo("waited %lld ms for 2 MiB at 1 MiB/s, %d Loading reports", waited, int(hooks.loading.size()));
    QVERIFY(waited > 1500);
    QVERIFY(hooks.loading.size() > 10);
    QCOMPARE(hooks.loading.last().first, 1.0);
    for (int i = 1; i + 1 < hooks.loading.size(); ++i)
        QVERIFY(hooks.loading[i].first >= hooks.loading[i - 1].first && hooks.loading[i].first < 1.0);

    // Less than pcache missing: the wait ends with the file complete.
    QVERIFY(waitFor([&] { return m_dl->Bytes() > fileSize - 1024 * 1024; }, 5000));
    m_dl->Seek(m_dl->Bytes() - 1000, SEEK_SET);
    QVERIFY(m_dl->Read(hooks, reinterpret_cast<uint8_t*>(buf.data()), buf.size()) > 0);
    QCOMPARE(m_dl->Bytes(), fileSize);
    QCOMPARE(m_dl->Seek(0, AVSEEK_SIZE), fileSize);
    m_dl->Seek(fileSize, SEEK_SET);
    QCOMPARE(m_dl->Read(hooks, reinterpret_cast<uint8_t*>(buf.data()), buf.size()), AVERROR_EOF);
}

void TestDownloader::stopDuringBufferingIsQuiet() {
    m_server.Faults(R"({"rules":[{"host":"dl*","rate":65536}]})");
    QFile* file = OpenLocal(QByteArray());
    m_dl->Open(file, fileSize, 1, m_server.RemoteBase() + fileName);
    Hooks hooks;
    QTimer::singleShot(600, [&] { hooks.stop = true; });
    QByteArray buf(4096, 0);
    std::unique_ptr<QThread> reader(QThread::create([&] {
        QCOMPARE(m_dl->Read(hooks, reinterpret_cast<uint8_t*>(buf.data()), buf.size()), AVERROR_EXIT);
    }));
    reader->start();
    QVERIFY(waitFor([&] { return reader->isFinished(); }, 3000));
    QCOMPARE(m_dl->ReadError().code, 0);
    QElapsedTimer t;
    t.start();
    m_dl->Finish();
    QVERIFY(t.elapsed() < 1000);
    QVERIFY(!m_dl->IsActive());
}

void TestDownloader::unwritableFileEnds13() {
    QFile* file = OpenLocal(m_content.left(1000), QIODevice::ReadOnly);
    m_dl->Open(file, fileSize, 1, m_server.RemoteBase() + fileName);
    QVERIFY(waitFor([&] { return !m_dl->IsActive(); }, 10000));
    QCOMPARE(m_dl->Error(), 13);
    Hooks hooks;
    m_dl->Seek(900, SEEK_SET);
    QByteArray buf(4096, 0);
    QCOMPARE(m_dl->Read(hooks, reinterpret_cast<uint8_t*>(buf.data()), buf.size()), AVERROR_EXIT);
    QCOMPARE(m_dl->ReadError().code, 13);
}

void TestDownloader::fullVolumeEnds14() {
    // A 1 MiB volume of our own (the sandbox has a private mount namespace).
    QTemporaryDir small;
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=1m", "tarsilo-test", small.path()}) != 0)
        QSKIP("cannot mount a tmpfs here");
    {
        m_file = std::make_unique<QFile>(small.filePath(fileName));
        QVERIFY(m_file->open(QIODevice::ReadWrite | QIODevice::Unbuffered));
        const QStorageInfo volume(small.path());
        const qint64 shortfall = (fileSize - volume.bytesAvailable()) / (1024 * 1024);
        QVERIFY(!m_dl->Open(m_file.get(), fileSize, 1, m_server.RemoteBase() + fileName));
        QCOMPARE(m_dl->Error(), 14);
        const Downloader::Failure f = m_dl->DownloadFailure();
        QCOMPARE(f.detail, int(shortfall));
        QCOMPARE(f.text, volume.displayName() + QChar(0x200E));
        QVERIFY(!m_dl->IsActive());
        m_file.reset();
    }
    QTest::qWait(200);
    QCOMPARE(m_server.Log().size(), 0);
    QProcess::execute("umount", {small.path()});
}

TARSILO_TEST_GUILESS_MAIN(TestDownloader)
#include "tst_downloader.moc"
