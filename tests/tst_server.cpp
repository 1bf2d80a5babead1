// The test publisher server, reached through the network sandbox with Qt's network access
// and TLS verification on: envelopes, refresh answers, uploads, the start check, pictures,
// range answers, host numbers, every fault kind and the request log.

#include "store/BrandConfig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// Both ids are 24 hex digits, so fromHex gives the 12 raw bytes the binary bodies carry, while the
// URLs and folder names use the hex text as it stands. The same constants therefore have to serve
// both forms: keep them lower case and of even length.
const QByteArray kLid = "0123456789abcdef01234567";
const QByteArray kCid = "89abcdef0123456789abcdef";
const QByteArray kMedia = "aaaaaaaaaaaaaaaaaaaaaaaa.velo";
const QByteArray kExamWait = "eeeeeeeeeeeeeeeeeeeeee01";   // wait 10 minutes, mark 50
const QByteArray kExamNoWait = "eeeeeeeeeeeeeeeeeeeeee02"; // no wait, mark 50
// Eight different byte values, so a swapped byte order or a value cut to 32 bits cannot pass for
// the right one. Big-endian it reads 01 02 03 04 05 06 07 08.
const qint64 kStamp = 0x0102030405060708LL;
const int kMediaSize = 300 * 1024;

// Fills the file with a pattern in which a wrong offset shows. The step of 7 alone would repeat
// after 256 bytes; the added i / 251 shifts it: byte 0 is 0, while byte 256 is (1792 + 1) & 0xff =
// 1. Range tests compare bodies against slices of this array.
QByteArray MediaBytes() {
    QByteArray b(kMediaSize, '\0');
    for (int i = 0; i < b.size(); ++i)
        b[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return b;
}

// A non-zero port replaces whatever port the configured host carries, which lets tlsVerification
// reach its second server under the same host name; 0 leaves the host as configured. faults()
// compares a URL with AppUrl() to decide between POST and GET, so the result has to stay the same
// for the same arguments.
QString AppUrl(const QString& path = QString(), int port = 0) {
    QString host = BrandConfig::appServerHost;
    if (port) host = host.section(':', 0, 0) + ":" + QString::number(port);
    return "https://" + host + "/" + path + "?p=1&v=33&u=" + BrandConfig::publisherId;
}

// Builds a media address on host dl<server>. The last six values go in with one arg() call, which
// replaces its markers in a single pass. That matters for file names holding %2F: with a chain of
// arg() calls, a later call would take the %2 in the name for a place marker.
QString ContentUrl(bool tls, int server, const QString& file, const QString& query,
                   const QString& segment = BrandConfig::accessSegment) {
    return QString("http%1://dl%2.%3/%4/%5/%6/%7?%8")
        .arg(tls ? "s" : "")
        .arg(server)
        .arg(BrandConfig::contentDomain, kLid, segment, kCid, file, query);
}

// Big-endian whatever the machine's own order, as the refresh body and the answer's sec field
// carry the number. The -5 row of refresh_data relies on the sign surviving the trip, so keep the
// type signed.
QByteArray Be64(qint64 v) {
    QByteArray b(8, '\0');
    qToBigEndian<qint64>(v, b.data());
    return b;
}

// kind | 1 | identity (16) | lid | cid | payload
QByteArray Envelope(int kind, const QByteArray& payload, int format = 1) {
    // The head is 2 + 16 + 12 + 12 = 42 bytes, so a refresh with its 8-byte sync is 50 bytes long.
    // Tests that cut or patch a body count on these offsets: the lid starts at byte 18 and the cid
    // at byte 30.
    return QByteArray(1, char(kind)) + char(format) + QByteArray(16, 'I') + QByteArray::fromHex(kLid) +
           QByteArray::fromHex(kCid) + payload;
}

// Unlike Envelope, this body has no identity and no cid: 0x32 (kind 50), format 1, the lid and the
// exam id make 2 + 12 + 12 = 26 bytes. One byte more has to be refused, as the "start check too
// long" row expects.
QByteArray StartCheck(const QByteArray& examHex) {
    return QByteArray("\x32\x01", 2) + QByteArray::fromHex(kLid) + QByteArray::fromHex(examHex);
}

// The payload of a kind 111 envelope: exam id, one byte for the number of correct answers, then
// one 13-byte answer made of the first question's id and a zero byte. Both exams have two
// questions and mark 50, so the tests expect 0 correct to fail and 1 correct to pass.
QByteArray ExamReport(const QByteArray& examHex, int correct) {
    return QByteArray::fromHex(examHex) + char(correct) + QByteArray::fromHex("111111111111111111111111") +
           char(0);
}

// A snapshot taken when Run stops waiting. status stays 0 when no HTTP status arrived, as after a
// failed handshake or a time-out, so tests check it together with error.
struct Reply {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QNetworkReply* raw = nullptr; // headers; deleted with the test's manager
    qint64 ms = 0;
};

} // namespace

// initTestCase writes one course into the publisher folder, init resets the server before each
// test row, and a test then sends requests through Get or Post and reads what the server recorded
// through Log. The exact log sizes compared below rest on that reset emptying the log and on
// control requests not being logged.
class TestServer : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_nam;
    // m_pub is the folder the server publishes from, and m_control is the address prefix of its
    // control port. Both come from the environment in initTestCase; m_media keeps the bytes
    // written to the course file for later comparison.
    QString m_pub;
    QString m_control;
    QByteArray m_media;

    // Turns the asynchronous reply into a blocking call while the event loop keeps running. If
    // waitMs passes first, the result holds what has arrived so far and the reply is not aborted,
    // so a test that expects a stall sets a transfer time-out on the request instead.
    Reply Run(QNetworkReply* reply, int waitMs = 20000) {
        QElapsedTimer clock;
        clock.start();
        // The spy is connected before isFinished is asked, so a reply that ends during the wait is
        // caught. For one already finished the wait is skipped, because its signal would not come
        // again and the full 20 seconds would pass.
        QSignalSpy done(reply, &QNetworkReply::finished);
        if (!reply->isFinished()) done.wait(waitMs);
        Reply r;
        r.raw = reply;
        r.ms = clock.elapsed();
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.error = reply->error();
        // A reply that was cancelled or failed early may be closed, and reading a closed device
        // gives a warning and no data. The body then stays empty.
        if (reply->isOpen()) r.body = reply->readAll();
        return r;
    }
    // A time-out of 0 sets none, which leaves Run's own limit as the bound. The braces around
    // QUrl(url) keep the line from being parsed as a function declaration.
    Reply Get(const QString& url, int transferTimeoutMs = 0) {
        QNetworkRequest req{QUrl(url)};
        if (transferTimeoutMs) req.setTransferTimeout(transferTimeoutMs);
        return Run(m_nam.get(req));
    }
    // The content type is a parameter because the server judges it: the "not binary" row sends a
    // well-formed envelope as JSON and expects 400.
    Reply Post(const QString& url, const QByteArray& body,
               const QByteArray& type = "application/octet-stream") {
        QNetworkRequest req{QUrl(url)};
        req.setHeader(QNetworkRequest::ContentTypeHeader, type);
        return Run(m_nam.post(req, body));
    }
    // For control commands that have to succeed. A failed check marks the test as failed but
    // returns from this helper alone, so the caller still runs its next line. A plan meant to be
    // refused goes through Post instead, as in badPlanIsRefused.
    void Control(const QString& path, const QByteArray& body = QByteArray()) {
        const Reply r = Post(m_control + path, body, "application/json");
        QVERIFY2(r.status == 200, r.body.constData());
    }
    // Reads the whole request log afresh at each call, one JSON object per line in the order
    // written. The empty piece after the last newline is skipped. A log that cannot be opened
    // gives an empty list, which then fails the caller's size check.
    QList<QJsonObject> Log() {
        QFile f(qEnvironmentVariable("TARSILO_SERVER_LOG"));
        QList<QJsonObject> lines;
        if (!f.open(QIODevice::ReadOnly)) return lines;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty()) lines << QJsonDocument::fromJson(line).object();
        return lines;
    }
    void Write(const QString& rel, const QByteArray& bytes) {
        const QString path = m_pub + "/" + rel;
        // Opening a file for writing does not create its folders, and the course, user and picture
        // files lie in different ones.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private Q_SLOTS:
    void initTestCase() {
        m_pub = qEnvironmentVariable("TARSILO_PUBLISHER_DIR");
        m_control = qEnvironmentVariable("TARSILO_SERVER_CONTROL");
        // A skip in initTestCase skips the whole test object, so a run outside the sandbox does
        // not fail for want of a server.
        if (m_pub.isEmpty() || m_control.isEmpty()) QSKIP("runs inside tools/netbox.sh");
        m_media = MediaBytes();
        const QString course = kLid + "/" + kCid + "/";
        // Both exams share these two questions. ExamReport answers the first by its id, 1111...,
        // so changing that id means changing the helper as well.
        const QJsonArray question{
            QJsonObject{{"_id", "111111111111111111111111"}, {"opts", QJsonArray{"a", "b"}}},
            QJsonObject{{"_id", "222222222222222222222222"}, {"opts", QJsonArray{"a", "b"}}}};
        // One video and two exams: the refresh test expects three items. The second exam has no
        // wait key at all, which is how the start check comes to answer 0 for it even after an
        // attempt.
        const QJsonArray data{QJsonObject{{"_id", "aaaaaaaaaaaaaaaaaaaaaaaa"},
                                          {"type", "vid"},
                                          {"stat", 1},
                                          {"size", QJsonArray{kMediaSize, 0}},
                                          {"cdn", QJsonArray{1, 0}}},
                              QJsonObject{{"_id", QString(kExamWait)},
                                          {"type", "exm"},
                                          {"stat", 1},
                                          {"items", question},
                                          {"exam", QJsonObject{{"mark", 50}, {"wait", 10}, {"online", 1}}}},
                              QJsonObject{{"_id", QString(kExamNoWait)},
                                          {"type", "exm"},
                                          {"stat", 1},
                                          {"items", question},
                                          {"exam", QJsonObject{{"mark", 50}}}}};
        Write(course + "info.json", R"({"name":"Server test","img":"c.png"})");
        Write(course + "data.json", QJsonDocument(data).toJson());
        // The stamp is stored as decimal text, but the refresh answer carries it as 8 binary bytes
        // in base64; refresh() checks that conversion.
        Write(course + "stamp", QByteArray::number(kStamp));
        Write(course + kMedia, m_media);
        Write(kLid + "/user.json", R"({"exams":[]})");
        Write("img/c.png", "picture bytes");
    }

    void init() { Control("/reset"); }

    // Qt's own verification accepts the sandbox's server, and refuses a look-alike
    // certificate for the same host from another CA. The second server also shows that
    // SIGTERM stops it cleanly.
    void tlsVerification() {
        const Reply ok = Get(AppUrl());
        QCOMPARE(ok.error, QNetworkReply::NoError);
        QCOMPARE(ok.status, 200);

        QTemporaryDir dir;
        QProcess other;
        // The second server serves the same folder with the other certificate on ports of its own,
        // so the certificate is what differs for the client. Its ready file and log go to the
        // temporary folder, away from the first server's log.
        other.start(qEnvironmentVariable("TARSILO_SERVER"),
                    {"--publisher", m_pub, "--cert", qEnvironmentVariable("NETBOX_OTHER_CERT"), "--key",
                     qEnvironmentVariable("NETBOX_OTHER_KEY"), "--app-port", "9443", "--http-port", "9080",
                     "--https-port", "9444", "--control-port", "0", "--ready-file", dir.filePath("ready"),
                     "--log", dir.filePath("log")});
        // Without waiting for the ready file, the request could come before the port listens and
        // end as a refused connection instead of a failed handshake.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("ready")), 10000);
        const Reply bad = Get(AppUrl(QString(), 9443));
        QCOMPARE(bad.error, QNetworkReply::SslHandshakeFailedError);
        QCOMPARE(bad.status, 0);

        // On Unix terminate() sends SIGTERM. A process that the signal itself ends is reported as
        // CrashExit, so NormalExit with code 0 shows that the server caught it and left by its own
        // path.
        other.terminate();
        QVERIFY(other.waitForFinished(10000));
        QCOMPARE(other.exitStatus(), QProcess::NormalExit);
        QCOMPARE(other.exitCode(), 0);
    }

    // Kinds 11, 110, 111 and 50 are accepted, and the other rows each break one thing. Malformed
    // bodies and a wrong content type get 400, while a sound body for an unknown publisher gets
    // 404. A new row needs body, content type, URL and status in that order.
    void envelope_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("status");
        const QByteArray bin = "application/octet-stream";
        const QString url = AppUrl();
        QTest::newRow("refresh") << Envelope(11, Be64(0)) << bin << url << 200;
        // Bytes after the 8-byte sync are allowed for a refresh, in contrast to the start check,
        // whose length has to match exactly.
        QTest::newRow("refresh with more authentication")
            << Envelope(11, Be64(0) + "xyz") << bin << url << 200;
        QTest::newRow("watch report")
            << Envelope(110, QByteArray(12, 'a') + QByteArray(8, 0)) << bin << url << 200;
        QTest::newRow("start check") << StartCheck(kExamNoWait) << bin << url << 200;
        QTest::newRow("empty") << QByteArray() << bin << url << 400;
        QTest::newRow("kind only") << QByteArray(1, 11) << bin << url << 400;
        QTest::newRow("format 2") << Envelope(11, Be64(0), 2) << bin << url << 400;
        QTest::newRow("unknown kind") << Envelope(12, Be64(0)) << bin << url << 400;
        QTest::newRow("refresh without sync") << Envelope(11, Be64(0).left(7)) << bin << url << 400;
        // 30 bytes are 2 + 16 + 12, so the body ends right after the lid and the whole cid is
        // absent.
        QTest::newRow("head cut short") << Envelope(11, {}).left(30) << bin << url << 400;
        QTest::newRow("watch report, half a stretch")
            << Envelope(110, QByteArray(12, 'a') + QByteArray(2, 0)) << bin << url << 400;
        // 13 bytes stand for the exam id and the count of correct answers; the 6 after them are
        // less than the 13 that one answer takes in ExamReport.
        QTest::newRow("exam report, half an answer")
            << Envelope(111, QByteArray(13, 'a') + QByteArray(6, 0)) << bin << url << 400;
        QTest::newRow("start check too long") << StartCheck(kExamNoWait) + "x" << bin << url << 400;
        QTest::newRow("not binary") << Envelope(11, Be64(0)) << QByteArray("application/json") << url << 400;
        QTest::newRow("other publisher")
            << Envelope(11, Be64(0)) << bin
            << QString(url).replace(BrandConfig::publisherId, "ffffffffffffffffffffffff") << 404;
    }
    void envelope() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(QString, url);
        QFETCH(int, status);
        const Reply r = Post(url, body, type);
        QCOMPARE(r.status, status);
        const QList<QJsonObject> log = Log();
        QCOMPARE(log.size(), 1);
        // The log holds the body in base64 since it is binary. Refused requests are expected there
        // too, with the body unchanged and the status that was sent.
        QCOMPARE(QByteArray::fromBase64(log[0]["body"].toString().toLatin1()), body);
        QCOMPARE(log[0]["status"].toInt(), status);
    }

    // The course comes along when the client's sync differs from the stamp, not just when it is
    // smaller: with the stamp set to 42 the client's kStamp is far larger, and crs is still
    // expected. Equal values, even negative ones such as -5, leave crs out.
    void refresh_data() {
        QTest::addColumn<qint64>("sync");
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<qint64>("stamp");
        QTest::addColumn<bool>("crs");
        QTest::newRow("never refreshed") << qint64(0) << QByteArray() << kStamp << true;
        QTest::newRow("current") << kStamp << QByteArray() << kStamp << false;
        QTest::newRow("older") << kStamp - 1 << QByteArray() << kStamp << true;
        QTest::newRow("stamp set by the test")
            << kStamp << QByteArray(R"({"sec": 42})") << qint64(42) << true;
        QTest::newRow("negative stamp") << qint64(-5) << QByteArray(R"({"sec": -5})") << qint64(-5) << false;
    }
    void refresh() {
        QFETCH(qint64, sync);
        QFETCH(QByteArray, plan);
        QFETCH(qint64, stamp);
        QFETCH(bool, crs);
        // The plan has to reach the server before the refresh, since it replaces the stamp that
        // the answer is compared with.
        if (!plan.isEmpty()) Control("/faults", plan);
        const Reply r = Post(AppUrl(), Envelope(11, Be64(sync)));
        QCOMPARE(r.status, 200);
        const QJsonObject o = QJsonDocument::fromJson(r.body).object();
        const QByteArray sec = QByteArray::fromBase64(o["sec"].toString().toLatin1());
        QCOMPARE(sec.size(), 8);
        QCOMPARE(qFromBigEndian<qint64>(sec.constData()), stamp);
        // The user record is part of the answer whether or not the course is, so this check stands
        // outside the crs branch.
        QVERIFY(o["lcn"].toObject()["data"].toObject()["exams"].isArray());
        QCOMPARE(o.contains("crs"), crs);
        if (crs) {
            QCOMPARE(o["crs"].toObject()["info"].toObject()["name"].toString(), QString("Server test"));
            QCOMPARE(o["crs"].toObject()["data"].toArray().size(), 3);
        }
    }

    void refreshUnknownCourse() {
        QByteArray body = Envelope(11, Be64(0));
        // Index 30 is the first byte of the cid, after kind, format, identity and lid. It changes
        // from 0x89 to 0xff, so the lid is still known and the course is not.
        body[2 + 16 + 12] = char(0xff); // another course id
        QCOMPARE(Post(AppUrl(), body).status, 404);
    }

    // Reports are stored as received; an exam report also moves the user record or the
    // exam's wait, which the refresh and the start check then answer.
    void reportsAndStartCheck() {
        // Before any attempt the wait is 0. This request is the first log entry, which is why the
        // log has 4 lines and the loop over the three reports starts at 1.
        QCOMPARE(Post(AppUrl(), StartCheck(kExamWait)).raw->rawHeader("x-wait"), QByteArray("0"));

        const QByteArray watch = Envelope(110, QByteArray::fromHex("aaaaaaaaaaaaaaaaaaaaaaaa") +
                                                   QByteArray::fromHex("0000000c0024002a"));
        const QByteArray failed = Envelope(111, ExamReport(kExamWait, 0));
        const QByteArray passed = Envelope(111, ExamReport(kExamNoWait, 1));
        for (const QByteArray& body : {watch, failed, passed})
            QCOMPARE(Post(AppUrl(), body).status, 200);

        const QList<QJsonObject> log = Log();
        QCOMPARE(log.size(), 4);
        QStringList stored;
        for (int i = 1; i < 4; ++i) {
            const QString name = log[i]["upload"].toString();
            QVERIFY(!name.isEmpty());
            QFile f(m_pub + "/uploads/" + name);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), (QList<QByteArray>{watch, failed, passed})[i - 1]);
            QCOMPARE(log[i]["kind"].toInt(), i == 1 ? 110 : 111);
            stored << name;
        }
        // The stored names have to sort as plain text in the order the reports arrived, so that a
        // reader of the uploads folder can replay them by name.
        QVERIFY(stored[0] < stored[1] && stored[1] < stored[2]);

        // The failed attempt started the exam's 10-minute wait.
        const int wait = Post(AppUrl(), StartCheck(kExamWait)).raw->rawHeader("x-wait").toInt();
        // Ten minutes are 600 seconds. The lower bound leaves almost 10 seconds between the failed
        // report and this request.
        QVERIFY2(wait > 590 && wait <= 600, QByteArray::number(wait));
        QCOMPARE(Post(AppUrl(), StartCheck(kExamNoWait)).raw->rawHeader("x-wait"), QByteArray("0"));
        // The pieces join to an xwait object that maps the exam id to 77. An exam without a wait
        // of its own then answers 77, so the plan goes before the computed value.
        Control("/faults", R"({"xwait": {")" + kExamNoWait + R"(": 77}})");
        QCOMPARE(Post(AppUrl(), StartCheck(kExamNoWait)).raw->rawHeader("x-wait"), QByteArray("77"));

        // The pass reached the user record.
        const QJsonObject o =
            QJsonDocument::fromJson(Post(AppUrl(), Envelope(11, Be64(kStamp))).body).object();
        // The list names the passed exam alone: the failed one must not be in it. The sync equals
        // kStamp, so the pass shows even in a refresh that has no course to send.
        QCOMPARE(o["lcn"].toObject()["data"].toObject()["exams"].toArray(), QJsonArray{QString(kExamNoWait)});
    }

    void versionAndPictures() {
        Reply r = Get(AppUrl("player/"));
        QCOMPARE(r.body, QByteArray("33-33"));
        Control("/faults", R"({"version": "30-35"})");
        QCOMPARE(Get(AppUrl("player/")).body, QByteArray("30-35"));

        r = Get(AppUrl("img/c.png"));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body, QByteArray("picture bytes"));
        QCOMPARE(Get(AppUrl("img/missing.png")).status, 404);
        // Names that would leave the picture folder.
        QCOMPARE(Get(AppUrl("img/..%2F" + kLid + "%2Fuser.json")).status, 404);
        // Decoded, this name leads out of the picture folder and back to c.png, which exists. A
        // 404 therefore shows that the name itself is refused and not that a file was lacking.
        QCOMPARE(Get(AppUrl("img/%2E%2E%2Fimg%2Fc.png")).status, 404);
    }

    // The bytes value is the offset the answer starts from, and the two lambdas place it at either
    // end of the query, so its position must not matter. The edges for 307,200 bytes: 307199 gives
    // one byte, 307200 an empty 200 and 307201 a 416.
    void content_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("from"); // expected body: the file from this byte; -1 none
        QTest::addColumn<QString>("label");
        const QString file = kMedia;
        auto stream = [](int b) { return QString("bytes=%1&r=0&f=3&v=33").arg(b); };
        auto download = [](int b) { return QString("r=1&f=3&v=33&bytes=%1").arg(b); };
        QTest::newRow("stream from 0, dl0") << ContentUrl(false, 0, file, stream(0)) << 200 << 0 << "dl0";
        QTest::newRow("stream from 12345, dl7")
            << ContentUrl(false, 7, file, stream(12345)) << 200 << 12345 << "dl7";
        QTest::newRow("download https, dl19")
            << ContentUrl(true, 19, file, download(200000)) << 200 << 200000 << "dl19";
        QTest::newRow("last byte") << ContentUrl(true, 3, file, stream(kMediaSize - 1)) << 200
                                   << kMediaSize - 1 << "dl3";
        QTest::newRow("at the end") << ContentUrl(false, 3, file, stream(kMediaSize)) << 200 << kMediaSize
                                    << "dl3";
        QTest::newRow("beyond the end")
            << ContentUrl(false, 3, file, stream(kMediaSize + 1)) << 416 << -1 << "dl3";
        QTest::newRow("no bytes") << ContentUrl(false, 2, file, "r=0&f=3&v=33") << 400 << -1 << "dl2";
        QTest::newRow("bytes not a number")
            << ContentUrl(false, 2, file, "bytes=-4&r=0") << 400 << -1 << "dl2";
        QTest::newRow("other access segment")
            << ContentUrl(false, 2, file, stream(0), "zz") << 403 << -1 << "dl2";
        QTest::newRow("unknown file")
            << ContentUrl(false, 2, "bbbbbbbbbbbbbbbbbbbbbbbb.velo", stream(0)) << 404 << -1 << "dl2";
        QTest::newRow("course documents are not media")
            << ContentUrl(false, 2, "data.json", stream(0)) << 404 << -1 << "dl2";
        // Decoded, the name climbs two folders from the course to the publisher folder and down to
        // user.json, which initTestCase wrote. The target exists, so 404 can come just from the
        // refusal.
        QTest::newRow("escaping the course")
            << ContentUrl(false, 2, "..%2F..%2F" + kLid + "%2Fuser.json", stream(0)) << 404 << -1 << "dl2";
    }
    void content() {
        QFETCH(QString, url);
        QFETCH(int, status);
        QFETCH(int, from);
        QFETCH(QString, label);
        const Reply r = Get(url);
        QCOMPARE(r.status, status);
        if (from >= 0) {
            // The size is compared first, so a short or long body is reported as two numbers
            // before the bytes are looked at.
            QCOMPARE(r.body.size(), kMediaSize - from);
            QVERIFY(r.body == m_media.mid(from));
        }
        const QList<QJsonObject> log = Log();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0]["label"].toString(), label);
        QCOMPARE(log[0]["method"].toString(), QString("GET"));
        QCOMPARE(log[0]["host"].toString(), QUrl(url).host());
        // Compared in encoded form, because the log keeps the path as it was sent. Decoding would
        // turn the %2F of the escaping row into slashes and hide the difference.
        QCOMPARE(log[0]["path"].toString(), QUrl(url).path(QUrl::FullyEncoded));
        QCOMPARE(log[0]["query"].toString(), QUrl(url).query(QUrl::FullyEncoded));
        QCOMPARE(log[0]["scheme"].toString(), QUrl(url).scheme());
        QCOMPARE(log[0]["status"].toInt(), status);
        QVERIFY(qAbs(log[0]["time"].toVariant().toLongLong() - QDateTime::currentMSecsSinceEpoch()) < 60000);
    }

    // The five lists run in parallel: entry i of each list after the plan belongs to request i.
    // The sizes are body bytes, so a refused request counts 0.
    void faults_data() {
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<QStringList>("urls");    // requested in order
        QTest::addColumn<QList<int>>("statuses"); // HTTP status of each
        QTest::addColumn<QList<int>>("errors");   // QNetworkReply::NetworkError of each
        QTest::addColumn<QList<int>>("sizes");    // body bytes received of each
        const QString s0 = ContentUrl(false, 4, kMedia, "bytes=0&r=0&f=3&v=33");
        const QString s1 = ContentUrl(true, 4, kMedia, "bytes=100&r=1&f=3&v=33");
        const QString other = ContentUrl(false, 5, kMedia, "bytes=0&r=0&f=3&v=33");
        const int all = kMediaSize;
        const int none = QNetworkReply::NoError;
        // The redirect is reported, not followed: the reply keeps status 302 with no error, and
        // the log has to show just the three requests made here.
        QTest::newRow("302 on the first request of dl4 only")
            << QByteArray(R"({"rules":[{"host":"dl4","request":1,"status":302}]})")
            << QStringList{s0, s0, other} << QList<int>{302, 200, 200} << QList<int>{none, none, none}
            << QList<int>{0, all, all};
        // Requests are numbered per host even when the rule has a wildcard. The fourth request
        // here is the first one to dl5, so it gets 500; counted over all hosts it would be number
        // 4 and pass.
        QTest::newRow("500 on requests 1 and 3 of every content host")
            << QByteArray(R"({"rules":[{"host":"dl*","request":[1,3],"status":500}]})")
            << QStringList{s0, s0, s0, other} << QList<int>{500, 200, 500, 500}
            << QList<int>{QNetworkReply::InternalServerError, none, QNetworkReply::InternalServerError,
                          QNetworkReply::InternalServerError}
            << QList<int>{0, all, 0, 0};
        // Both rules match the first request, and the earlier one in the list decides: 404. The
        // second request fits the 503 rule alone.
        QTest::newRow("404 and 503")
            << QByteArray(
                   R"({"rules":[{"host":"dl4","request":1,"status":404},{"host":"dl4","status":503}]})")
            << QStringList{s0, s0} << QList<int>{404, 503}
            << QList<int>{QNetworkReply::ContentNotFoundError, QNetworkReply::ServiceUnavailableError}
            << QList<int>{0, 0};
        QTest::newRow("https only") << QByteArray(R"({"rules":[{"scheme":"https","status":502}]})")
                                    << QStringList{s0, s1} << QList<int>{200, 502}
                                    << QList<int>{none, QNetworkReply::UnknownServerError}
                                    << QList<int>{all, 0};
        // The kind narrows the rule to refresh envelopes. The version request goes to the same
        // host and still gets its 5 bytes, "33-33". Qt has no error code of its own for 550 or 502
        // and reports both as UnknownServerError.
        QTest::newRow("app refresh refused with 550")
            << QByteArray(R"({"rules":[{"host":"app","kind":11,"status":550}]})")
            << QStringList{AppUrl("player/"), AppUrl()} << QList<int>{200, 550}
            << QList<int>{none, QNetworkReply::UnknownServerError} << QList<int>{5, 0};
    }
    void faults() {
        QFETCH(QByteArray, plan);
        QFETCH(QStringList, urls);
        QFETCH(QList<int>, statuses);
        QFETCH(QList<int>, errors);
        QFETCH(QList<int>, sizes);
        Control("/faults", plan);
        for (int i = 0; i < urls.size(); ++i) {
            // Of the addresses in the rows, the bare app URL is the one that takes an envelope;
            // the others are fetched with GET.
            const bool post = urls[i] == AppUrl();
            const Reply r = post ? Post(urls[i], Envelope(11, Be64(0))) : Get(urls[i]);
            QCOMPARE(r.status, statuses[i]);
            QCOMPARE(int(r.error), errors[i]);
            QCOMPARE(r.body.size(), sizes[i]);
            if (urls[i].contains(kMedia) && sizes[i] > 0) QVERIFY(r.body == m_media.left(sizes[i]));
            // The redirect leads to the same file on dl2. The expected address is fixed, so a row
            // that redirects a request with another offset or scheme would need its own value
            // here.
            if (statuses[i] == 302)
                QCOMPARE(r.raw->rawHeader("Location"),
                         ContentUrl(false, 2, kMedia, "bytes=0&r=0&f=3&v=33").toLatin1());
        }
        const QList<QJsonObject> log = Log();
        QCOMPARE(log.size(), urls.size());
        for (int i = 0; i < urls.size(); ++i) {
            QCOMPARE(log[i]["status"].toInt(), statuses[i]);
            // The log entry has a fault key exactly when a rule touched the request, so the
            // untouched requests between the faulty ones are checked as well.
            QCOMPARE(log[i].contains("fault"), statuses[i] != 200 || errors[i] != QNetworkReply::NoError);
        }
        QCOMPARE(log[0]["n"].toInt(), 1);
    }

    // A captive portal answers its own sign-in page, 200 text/html, whatever was asked; a
    // server that ignores the range answers the whole file. Both as the client sees them,
    // with the length they announce.
    void portalAndWholeFile() {
        Control("/faults", R"({"rules":[{"host":"dl3","portal":true},{"host":"dl4","whole":true}]})");
        const QString query = "bytes=5000&r=0&f=3&v=33";
        const Reply portal = Get(ContentUrl(false, 3, kMedia, query));
        QCOMPARE(portal.status, 200);
        QVERIFY(portal.raw->header(QNetworkRequest::ContentTypeHeader).toString().startsWith("text/html"));
        QVERIFY(portal.body.contains("Sign in"));
        // The page must not carry media: the 64 bytes at the requested offset 5000 are searched
        // for in it.
        QVERIFY(!portal.body.contains(m_media.mid(5000, 64)));
        const Reply whole = Get(ContentUrl(true, 4, kMedia, query));
        QCOMPARE(whole.status, 200);
        // The announced length has to be the full 307,200 bytes and not the 302,200 left after the
        // offset, as this is what lets a client notice that the range was ignored.
        QCOMPARE(whole.raw->header(QNetworkRequest::ContentLengthHeader).toLongLong(), qint64(kMediaSize));
        QVERIFY(whole.body == m_media);
        const QList<QJsonObject> log = Log();
        QCOMPARE(log.size(), 2);
        QVERIFY(log[0]["fault"].toString().contains("portal"));
        QVERIFY(log[1]["fault"].toString().contains("whole"));
    }

    // The connection breaks after the first 1000 bytes of the answer. Qt may take the
    // broken connection for a stale one and ask once more, or end the reply without an
    // error; whichever it does, it never sees more than those 1000 bytes.
    void cut() {
        Control("/faults", R"({"rules":[{"host":"dl4","cut":1000}]})");
        const Reply r = Get(ContentUrl(false, 4, kMedia, "bytes=5000&r=0&f=3&v=33"));
        QCOMPARE(r.status, 200);
        QVERIFY2(r.body.size() <= 1000, QByteArray::number(r.body.size()));
        QVERIFY(r.body == m_media.mid(5000, r.body.size()));
        QVERIFY(r.error == QNetworkReply::RemoteHostClosedError || r.body.size() < kMediaSize - 5000);
        // The number of entries is left open because Qt may have asked a second time. The first
        // entry is the one sure to exist, so the checks stop there.
        const QList<QJsonObject> log = Log();
        QVERIFY(!log.isEmpty());
        QCOMPARE(log[0]["n"].toInt(), 1);
        QVERIFY(log[0]["fault"].toString().contains("cut"));
        // Other hosts answer whole.
        QCOMPARE(Get(ContentUrl(false, 5, kMedia, "bytes=5000&r=0&f=3&v=33")).body.size(), kMediaSize - 5000);
    }

    // A slow rate stretches the transfer; the body still arrives whole.
    void rateLimit() {
        // From offset 200,000 there are 107,200 bytes left, about 536 ms at this rate. The bound
        // of 450 ms below leaves some slack for data sent ahead of the clock.
        Control("/faults", R"({"rules":[{"host":"dl6","rate":200000}]})");
        const Reply r = Get(ContentUrl(false, 6, kMedia, "bytes=200000&r=0&f=3&v=33"));
        QCOMPARE(r.status, 200);
        QVERIFY(r.body == m_media.mid(200000));
        // 107,200 bytes at 200,000 bytes a second cannot arrive in less than half a second.
        QVERIFY2(r.ms >= 450, QByteArray::number(r.ms));
    }

    // No answer at all: the client's own time-out ends the request, and the server has
    // logged it.
    void hang() {
        Control("/faults", R"({"rules":[{"host":"app","kind":11,"hang":3},{"host":"dl8","hang":true}]})");
        // Built by hand because Post takes no transfer time-out. Qt ends a request that exceeds it
        // with OperationCanceledError, and no status has arrived by then.
        QNetworkRequest req{QUrl(AppUrl())};
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
        req.setTransferTimeout(500);
        const Reply app = Run(m_nam.post(req, Envelope(11, Be64(0))));
        QCOMPARE(app.error, QNetworkReply::OperationCanceledError);
        QCOMPARE(app.status, 0);
        const Reply dl = Get(ContentUrl(true, 8, kMedia, "bytes=0&r=0&f=3&v=33"), 500);
        QCOMPARE(dl.error, QNetworkReply::OperationCanceledError);
        // The time-out is 500 ms; the wide bound allows for a busy machine and still shows that
        // the client's limit ended the wait, well before Run's 20 seconds.
        QVERIFY2(dl.ms < 2500, QByteArray::number(dl.ms));
        const QList<QJsonObject> log = Log();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0]["kind"].toInt(), 11);
        QCOMPARE(log[1]["label"].toString(), QString("dl8"));
        // Other hosts are not held up meanwhile.
        QCOMPARE(Get(AppUrl("player/")).status, 200);
    }

    // A misspelt key has to be refused by name. Were it ignored, a test with a typing error in its
    // plan would run without its fault. The plan is posted directly because Control insists on a
    // 200.
    void badPlanIsRefused() {
        const Reply r =
            Post(m_control + "/faults", R"({"rules":[{"host":"dl1","sttus":500}]})", "application/json");
        QCOMPARE(r.status, 400);
        QVERIFY(r.body.contains("sttus"));
    }
};

// No widgets are used, so a plain core application is enough and no display is needed.
QTEST_GUILESS_MAIN(TestServer)
#include "tst_server.moc"
