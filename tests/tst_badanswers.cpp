// Bad answers of the application server, through the test publisher server in the
// network sandbox with TLS verification on and a real database file: the course
// refresh, the upload queue, the version check and the exam start check answered with
// bodies that are not what they should be, of the wrong types, far too large, with
// stamps of the wrong length, picture names that are paths, markup in every text and
// statuses outside the usual ranges. Nothing may crash, nothing may be written outside
// the course's "data" folder, the stored course may only change for a well-formed
// description, a report stays queued unless the server took it, an exam begins only on
// a 2xx answer, and markup reaches the user as text. The test runs the server itself
// (NETBOX_NO_SERVER=1), so that one case can give the application host a certificate
// from a CA the client does not trust.
#include "TestMain.h"
#include "view/ErrorOverlay.h"
#include "net/AppServer.h"
#include "net/CourseRefresh.h"
#include "net/ExamStartCheck.h"
#include "net/UploadQueue.h"
#include "net/UserRecords.h"
#include "net/VersionCheck.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

const QByteArray kLidHex = "0123456789abcdef01234567";
const QByteArray kCidHex = "89abcdef0123456789abcdef";
const QByteArray kLid = QByteArray::fromHex(kLidHex);
const QByteArray kCid = QByteArray::fromHex(kCidHex);
const QByteArray kStoredInfo = R"({"name":"Stored name"})";
const QByteArray kStoredData = R"([{"type":"seg","name":"Stored"}])";
constexpr qint64 kStoredSync = 77;
// A picture name that would land in /etc if it were taken as a path.
const QString kEtcName = "/etc/tarsilo-bad-answer";
const QString kMarkup = "<b>BOLD</b><img src=x><a href='http://x'>link</a>";

QByteArray Json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
QString B64(const QByteArray& b) {
    return QString::fromLatin1(b.toBase64());
}

// A fault plan that answers requests of one envelope kind (or one path) with a body.
QByteArray Answer(const QString& match, const QByteArray& body, int status = 0, qint64 repeat = 1,
                  bool chunked = false) {
    QJsonObject rule{{"host", "app"}, {"body", QString::fromUtf8(body)}};
    if (match.startsWith('/'))
        rule.insert("path", match);
    else
        rule.insert("kind", match.toInt());
    if (status) rule.insert("status", status);
    if (repeat > 1) rule.insert("repeat", double(repeat));
    if (chunked) rule.insert("chunked", true); // no length announced
    return Json(QJsonObject{{"rules", QJsonArray{rule}}});
}

// The process's peak resident memory in KiB since the last ResetPeak().
qint64 PeakKib() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
void ResetPeak() {
    QFile refs("/proc/self/clear_refs");
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}
// Requests that read only the status never hold a 100 MB body whole. (The
// network thread may run ahead of a busy GUI thread, so part of it can be in
// memory at once: up to 47 MB was seen beside the decoder tests.)
constexpr qint64 kBodyHeldKib = 80 * 1024;
// AddressSanitizer keeps freed memory in quarantine: the peak then counts
// every dropped chunk, and says nothing about what the reply holds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeakMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPeakMeaningful = false;
#else
constexpr bool kPeakMeaningful = true;
#endif
#else
constexpr bool kPeakMeaningful = true;
#endif
bool BodyNotHeld(qint64 peakBefore) {
    return !kPeakMeaningful || PeakKib() - peakBefore < kBodyHeldKib;
}

struct Row {
    QByteArray info, data;
    qint64 sync = 0;
};

} // namespace

class TestBadAnswers : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<QNetworkAccessManager> m_nam;
    QProcess m_server;

    // The sandbox's server, with the trusted certificate or with the look-alike one
    // that another CA signed.
    bool StartServer(bool untrusted) {
        const QString ready = qEnvironmentVariable("NETBOX_DIR") + "/bad-answers-ready";
        QFile::remove(ready);
        const QString cert = untrusted ? "NETBOX_OTHER_CERT" : "NETBOX_CERT";
        const QString key = untrusted ? "NETBOX_OTHER_KEY" : "NETBOX_KEY";
        m_server.start(qEnvironmentVariable("TARSILO_SERVER"),
                       {"--publisher", qEnvironmentVariable("TARSILO_PUBLISHER_DIR"), "--cert",
                        qEnvironmentVariable(qPrintable(cert)), "--key",
                        qEnvironmentVariable(qPrintable(key)), "--requests",
                        qEnvironmentVariable("TARSILO_SERVER_LOG"), "--log",
                        qEnvironmentVariable("TARSILO_SERVER_DIAG"), "--ready-file", ready});
        if (!m_server.waitForStarted(10000)) return false;
        return QTest::qWaitFor([&] { return QFile::exists(ready); }, 10000);
    }
    void StopServer() {
        if (m_server.state() == QProcess::NotRunning) return;
        m_server.terminate();
        if (!m_server.waitForFinished(10000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }

    bool Control(const QString& path, const QByteArray& body = "{}") {
        QNetworkAccessManager nam;
        QNetworkRequest req{QUrl(qEnvironmentVariable("TARSILO_SERVER_CONTROL") + path)};
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply = nam.post(req, body);
        QSignalSpy done(reply, &QNetworkReply::finished);
        if (!reply->isFinished()) done.wait(30000);
        const bool ok = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
        if (!ok) qWarning() << reply->readAll();
        delete reply;
        return ok;
    }
    QString Folder() const { return m_dir->filePath("course"); }
    // Every file under the test's folder apart from the database and the course pictures.
    QStringList StrayFiles() const {
        QStringList stray;
        for (QDirIterator it(m_dir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString rel = QDir(m_dir->path()).relativeFilePath(it.next());
            if (!rel.startsWith("vl5.db") && !rel.startsWith("course/data/")) stray << rel;
        }
        return stray;
    }
    Row ReadRow() {
        QSqlQuery q(QSqlDatabase::database());
        q.prepare("SELECT * FROM courses WHERE lid = ? AND cid = ?");
        q.addBindValue(kLid);
        q.addBindValue(kCid);
        Row r;
        if (q.exec() && q.next()) {
            r.info = q.value("info").toByteArray();
            r.data = q.value("data").toByteArray();
            r.sync = q.value("sync").toLongLong();
        }
        return r;
    }
    CourseRecord ReadCourse() {
        QSqlQuery q(QSqlDatabase::database());
        q.prepare("SELECT * FROM courses WHERE lid = ? AND cid = ?");
        q.addBindValue(kLid);
        q.addBindValue(kCid);
        if (!q.exec() || !q.next()) return {};
        return CourseRecord::FromRecord(q.record());
    }
    int Uploads() {
        QSqlQuery q(QSqlDatabase::database());
        int n = 0;
        if (q.exec("SELECT * FROM uploads"))
            while (q.next())
                ++n;
        return n;
    }

private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariable("TARSILO_SERVER_CONTROL").isEmpty() ||
            qEnvironmentVariable("TARSILO_SERVER").isEmpty())
            QSKIP("runs inside tools/netbox.sh");
        QVERIFY(StartServer(false));
        // The course the server knows, so that an answer without a fault would be sound.
        const QString course = qEnvironmentVariable("TARSILO_PUBLISHER_DIR") + "/" + kLidHex + "/" + kCidHex;
        QDir().mkpath(course);
        QFile info(course + "/info.json");
        QVERIFY(info.open(QIODevice::WriteOnly));
        info.write(R"({"name":"Server name"})");
        info.close();
        QFile data(course + "/data.json");
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.write("[]");
    }

    void cleanupTestCase() { StopServer(); }

    void init() {
        if (m_server.state() == QProcess::NotRunning) QVERIFY(StartServer(false));
        QVERIFY(Control("/reset"));
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(Database::Open(m_dir->path()));
        m_settings = std::make_unique<Settings>();
        Settings::setInstance(m_settings.get());
        m_nam = std::make_unique<QNetworkAccessManager>();
        m_nam->setTransferTimeout(AppServer::kTransferTimeoutMs);
        m_nam->setAutoDeleteReplies(true);
        QSqlQuery q(QSqlDatabase::database());
        q.prepare("REPLACE INTO courses (lid, cid, info, path, last) VALUES (?, ?, ?, ?, ?)");
        q.addBindValue(kLid);
        q.addBindValue(kCid);
        q.addBindValue(kStoredInfo);
        q.addBindValue(Folder());
        q.addBindValue(qint64(1));
        QVERIFY(q.exec());
        q.prepare("UPDATE courses SET data=?, sync=? WHERE lid = ? AND cid = ?");
        q.addBindValue(kStoredData);
        q.addBindValue(kStoredSync);
        q.addBindValue(kLid);
        q.addBindValue(kCid);
        QVERIFY(q.exec());
        UserRecords::Store(kLid, QJsonObject{{"exams", QJsonArray{"kept"}}});
    }
    void cleanup() {
        m_nam.reset();
        Settings::setInstance(nullptr);
        m_settings.reset();
        QSqlDatabase::database().close();
        m_dir.reset();
        QFile::remove(kEtcName);
    }

    // Course refresh answers. "stored" rows must leave the course row as it was and open
    // from the stored description; "new" rows store the answer's description; refusals
    // end the opening with the status as the code.
    void refresh_data() {
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<int>("refused"); // expected code, 0: the course opens
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint64>("sync"); // stored afterwards
        QTest::addColumn<bool>("userKept");
        QTest::addColumn<bool>("answered"); // false: ended like a cut connection

        const QByteArray stamp8 = QByteArray::fromHex("0102030405060708");
        const QJsonObject goodCrs{{"info", QJsonObject{{"name", "New"}}}, {"data", QJsonArray{}}};
        auto crsWith = [&](const QJsonValue& sec) {
            QJsonObject o{{"crs", goodCrs},
                          {"lcn", QJsonObject{{"data", QJsonObject{{"exams", QJsonArray{}}}}}}};
            if (!sec.isUndefined()) o.insert("sec", sec);
            return Answer("11", Json(o));
        };

        QTest::newRow("invalid JSON") << Answer("11", R"({"crs": {"info": {"name": "New")") << 0
                                      << "Stored name" << kStoredSync << true << true;
        QTest::newRow("JSON array") << Answer("11", "[1, 2, 3]") << 0 << "Stored name" << kStoredSync << true
                                    << true;
        QTest::newRow("JSON text") << Answer("11", "\"crs\"") << 0 << "Stored name" << kStoredSync << true
                                   << true;
        QTest::newRow("empty body") << Answer("11", "") << 0 << "Stored name" << kStoredSync << true << true;
        QTest::newRow("binary body") << Answer("11", QByteArray("\x00\xff\xfe{\x01", 5)) << 0 << "Stored name"
                                     << kStoredSync << true << true;
        QTest::newRow("wrong types") << Answer("11",
                                               Json(QJsonObject{{"crs", QJsonObject{{"info", QJsonArray{1}},
                                                                                    {"data", QJsonObject{}}}},
                                                                {"sec", 12345},
                                                                {"lcn", QJsonObject{{"data", "text"}}}}))
                                     << 0 << "Stored name" << kStoredSync << true << true;
        QTest::newRow("crs is a string") << Answer("11", R"({"crs":"x","sec":"AQIDBAUGBwg=","lcn":[]})") << 0
                                         << "Stored name" << kStoredSync << true << true;
        QTest::newRow("100 MB body") << Answer("11", "[\"0123456789abcdef0123456789abcdef\",", 0,
                                               100 * 1024 * 1024 / 36)
                                     << 0 << "Stored name" << kStoredSync << true << false;
        QTest::newRow("100 MB body without a length")
            << Answer("11", "[\"0123456789abcdef0123456789abcdef\",", 0, 100 * 1024 * 1024 / 36, true) << 0
            << "Stored name" << kStoredSync << true << false;
        QTest::newRow("sec of 4 bytes")
            << crsWith(B64(QByteArray::fromHex("01020304"))) << 0 << "New" << qint64(0) << false << true;
        QTest::newRow("sec of 0 bytes") << crsWith(QString()) << 0 << "New" << qint64(0) << false << true;
        QTest::newRow("sec not base64")
            << crsWith("@@not base64@@") << 0 << "New" << qint64(0) << false << true;
        QTest::newRow("sec missing") << crsWith(QJsonValue::Undefined) << 0 << "New" << qint64(0) << false
                                     << true;
        QTest::newRow("sec of 16 bytes")
            << crsWith(B64(stamp8 + stamp8)) << 0 << "New" << qint64(0x0102030405060708LL) << false << true;
        QTest::newRow("sec a number") << crsWith(1234) << 0 << "New" << qint64(0) << false << true;
        QTest::newRow("status 300") << Answer("11", "{}", 300) << 300 << "" << kStoredSync << true << true;
        QTest::newRow("status 399") << Answer("11", "{}", 399) << 399 << "" << kStoredSync << true << true;
        QTest::newRow("status 600") << Answer("11", "{}", 600) << 600 << "" << kStoredSync << true << true;
        QTest::newRow("status 999 with a description")
            << Answer("11", Json(QJsonObject{{"crs", goodCrs}, {"sec", B64(stamp8)}}), 999) << 999 << ""
            << kStoredSync << true << true;
    }
    void refresh() {
        QFETCH(QByteArray, plan);
        QFETCH(int, refused);
        QFETCH(QString, title);
        QFETCH(qint64, sync);
        QFETCH(bool, userKept);
        QFETCH(bool, answered);
        QVERIFY(Control("/faults", plan));
        ResetPeak();
        const qint64 peakBefore = PeakKib();
        const Row before = ReadRow();

        CourseRefresh refresh(m_nam.get());
        QSignalSpy refusedSpy(&refresh, &CourseRefresh::Refused);
        QSignalSpy opened(&refresh, &CourseRefresh::Opened);
        QSignalSpy finished(&refresh, &CourseRefresh::Finished);
        refresh.RefreshCourse(ReadCourse());
        QVERIFY(QTest::qWaitFor([&] { return refusedSpy.size() + finished.size() > 0; }, 60000));
        QVERIFY(QTest::qWaitFor([&] { return refresh.pendingImages() == 0; }, 30000));

        const Row after = ReadRow();
        if (refused) {
            QCOMPARE(refusedSpy.size(), 1);
            QCOMPARE(refusedSpy[0][0].toInt(), refused);
            QCOMPARE(opened.size(), 0);
        } else {
            QCOMPARE(refusedSpy.size(), 0);
            QCOMPARE(opened.size(), 1);
            const CourseOpening o = opened[0][0].value<CourseOpening>();
            QCOMPARE(o.title, title);
            QCOMPARE(o.answered, answered);
        }
        QCOMPARE(after.sync, sync);
        if (title != "New") {
            QCOMPARE(after.info, before.info);
            QCOMPARE(after.data, before.data);
        }
        QCOMPARE(UserRecords::Load(kLid).value("exams").toArray() == QJsonArray{"kept"}, userKept);
        QCOMPARE(StrayFiles(), QStringList());
        // A body beyond any course document's size is never held whole.
        if (kPeakMeaningful && !answered)
            QVERIFY2(PeakKib() - peakBefore < kBodyHeldKib,
                     qPrintable(QString::number(PeakKib() - peakBefore)));
    }

    // Picture names that are paths, and markup in every text field: pictures are only
    // ever written inside "data", nothing is asked for names that would leave it, and
    // the texts are stored as they came (they are shown as plain text).
    void picturesAndMarkup() {
        // A picture the server would hand out under any of these names.
        QDir().mkpath(qEnvironmentVariable("TARSILO_PUBLISHER_DIR") + "/img");
        const QStringList bad{"../x", "../../x", "/etc/x", kEtcName, "a/b", "a\\b",
                              "..",   "./../x",  "C:x",    ".",      "x\n", "data/../../x"};
        QJsonArray imgs;
        for (const QString& n : bad)
            imgs << n << 0;
        const QJsonObject info{
            {"name", kMarkup}, {"img", "../cover.png"}, {"desc", kMarkup}, {"support", kMarkup}};
        QJsonArray data;
        data << QJsonObject{{"type", "seg"}, {"name", kMarkup}, {"desc", kMarkup}};
        data << QJsonObject{{"_id", "aaaaaaaaaaaaaaaaaaaaaaaa"},
                            {"type", "txt"},
                            {"name", kMarkup},
                            {"desc", kMarkup},
                            {"img", "/etc/x"},
                            {"imgs", imgs},
                            {"items", QJsonArray{QJsonObject{{"name", kMarkup}, {"img", "a/b"}}}}};
        data << QJsonObject{
            {"_id", "bbbbbbbbbbbbbbbbbbbbbbbb"}, {"type", "vid"}, {"name", kMarkup}, {"img", "fine.png"}};
        const QByteArray body =
            Json(QJsonObject{{"crs", QJsonObject{{"info", info}, {"data", data}}},
                             {"sec", B64(QByteArray(8, 1))},
                             {"lcn", QJsonObject{{"data", QJsonObject{{"name", kMarkup}}}}}});
        QVERIFY(Control("/faults", Answer("11", body)));

        CourseRefresh refresh(m_nam.get());
        QSignalSpy opened(&refresh, &CourseRefresh::Opened);
        QSignalSpy cover(&refresh, &CourseRefresh::CoverReady);
        QSignalSpy finished(&refresh, &CourseRefresh::Finished);
        refresh.RefreshCourse(ReadCourse());
        QVERIFY(QTest::qWaitFor([&] { return finished.size() > 0; }, 30000));
        QVERIFY(QTest::qWaitFor([&] { return refresh.pendingImages() == 0; }, 30000));

        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0][0].value<CourseOpening>().title, kMarkup);
        QCOMPARE(cover.size(), 1);
        QCOMPARE(cover[0][0].toString(), QString()); // "../cover.png" is not a picture of this course
        QCOMPARE(StrayFiles(), QStringList());
        QVERIFY(!QFile::exists(kEtcName));
        QVERIFY(!QFile::exists(m_dir->filePath("x")));
        QVERIFY(!QFile::exists(m_dir->filePath("cover.png")));
        // Only the one sound name was asked for (404 here, so nothing is written either).
        QNetworkAccessManager nam;
        QNetworkReply* log =
            nam.get(QNetworkRequest(QUrl(qEnvironmentVariable("TARSILO_SERVER_CONTROL") + "/log")));
        QSignalSpy done(log, &QNetworkReply::finished);
        QVERIFY(done.wait(10000));
        QStringList asked;
        for (const QByteArray& line : log->readAll().split('\n')) {
            const QString path = QJsonDocument::fromJson(line).object().value("path").toString();
            if (path.startsWith("/img/")) asked << QUrl::fromPercentEncoding(path.mid(5).toUtf8());
        }
        delete log;
        QCOMPARE(asked, QStringList{"fine.png"});
        QCOMPARE(QDir(Folder() + "/data").entryList(QDir::Files), QStringList());
        // Stored as the server sent it: compact JSON, the markup untouched.
        QVERIFY(ReadRow().info.contains(kMarkup.toUtf8()));
    }

    // The error overlay shows a server's text for an unlisted code as plain text.
    void errorTextIsPlain() {
        ErrorOverlay overlay;
        overlay.Show(404, 0, kMarkup);
        QLabel* label = overlay.message();
        QCOMPARE(label->text(), kMarkup);
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    // Uploads: only a 2xx answer takes a report off the queue, whatever its body,
    // and the body is never held.
    void upload_data() {
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("invalid JSON, 200") << Answer("110", "{oops") << true;
        QTest::newRow("markup, 200") << Answer("110", kMarkup.toUtf8()) << true;
        QTest::newRow("100 MB body, 200")
            << Answer("110", "0123456789abcdef", 0, 100 * 1024 * 1024 / 16) << true;
        QTest::newRow("status 300") << Answer("110", "{}", 300) << false;
        QTest::newRow("status 399") << Answer("110", "{}", 399) << false;
        QTest::newRow("status 600") << Answer("110", "{}", 600) << false;
        QTest::newRow("status 299 is taken") << Answer("110", "", 299) << true;
    }
    void upload() {
        QFETCH(QByteArray, plan);
        QFETCH(bool, accepted);
        QVERIFY(Control("/faults", plan));
        UploadQueue queue(m_nam.get());
        QSignalSpy sent(&queue, &UploadQueue::Sent);
        ResetPeak();
        const qint64 peakBefore = PeakKib();
        const qint64 id = queue.QueueUpload(UploadQueue::Watch, kLid, kCid,
                                            QByteArray::fromHex("aaaaaaaaaaaaaaaaaaaaaaaa00010002"), false);
        QVERIFY(id > 0);
        QVERIFY(sent.wait(60000));
        QVERIFY2(BodyNotHeld(peakBefore), qPrintable(QString::number(PeakKib() - peakBefore)));
        QCOMPARE(sent[0][1].toBool(), accepted);
        QCOMPARE(Uploads(), accepted ? 0 : 1);
        QCOMPARE(StrayFiles(), QStringList());
    }

    // The exam start check: only a 2xx answer lets the exam begin or sets a wait; any
    // other answer is a failed check (the overlay's network notice, "Start Exam" stays).
    // The "x-wait" header is read as a number or taken as 0, and a wait beyond any
    // date is cut to a century, so that its start can be stored and counted down.
    void startCheck_data() {
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<qint64>("seconds");
        auto wait = [](const QJsonValue& v) { return Json(QJsonObject{{"xwait", v}}); };
        QTest::newRow("sound answer") << wait(120) << false << qint64(120);
        QTest::newRow("invalid JSON, 200") << Answer("50", "{oops") << false << qint64(0);
        QTest::newRow("markup, 200") << Answer("50", kMarkup.toUtf8()) << false << qint64(0);
        QTest::newRow("100 MB body, 200")
            << Answer("50", "0123456789abcdef", 0, 100 * 1024 * 1024 / 16) << false << qint64(0);
        QTest::newRow("x-wait of markup") << wait("<b>120</b>") << false << qint64(0);
        QTest::newRow("x-wait a word") << wait("soon") << false << qint64(0);
        QTest::newRow("x-wait JSON") << wait(R"({"wait":120})") << false << qint64(0);
        QTest::newRow("x-wait a fraction") << wait("1.5") << false << qint64(0);
        QTest::newRow("x-wait negative") << wait("-120") << false << qint64(0);
        QTest::newRow("x-wait beyond 64 bits") << wait("99999999999999999999") << false << qint64(0);
        QTest::newRow("x-wait the largest 64-bit number")
            << wait("9223372036854775807") << false << ExamStartCheck::kMaxWait;
        QTest::newRow("status 300") << Answer("50", "{}", 300) << true << qint64(0);
        QTest::newRow("status 399") << Answer("50", "{}", 399) << true << qint64(0);
        QTest::newRow("status 600") << Answer("50", "{}", 600) << true << qint64(0);
        QTest::newRow("status 299 is an answer") << Answer("50", "", 299) << false << qint64(0);
    }
    void startCheck() {
        QFETCH(QByteArray, plan);
        QFETCH(bool, failed);
        QFETCH(qint64, seconds);
        QVERIFY(Control("/faults", plan));
        QObject context;
        QList<QPair<bool, qint64>> replies;
        ResetPeak();
        const qint64 peakBefore = PeakKib();
        ExamStartCheck::Send(m_nam.get(), kLid, QByteArray::fromHex("eeeeeeeeeeeeeeeeeeeeeeee"), &context,
                             [&](bool f, qint64 s) {
                                 replies.append({f, s});
                             });
        QVERIFY(QTest::qWaitFor([&] { return !replies.isEmpty(); }, 60000));
        QTest::qWait(50); // room for a second reply, which must not come
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies[0].first, failed);
        QCOMPARE(replies[0].second, seconds);
        QVERIFY2(BodyNotHeld(peakBefore), qPrintable(QString::number(PeakKib() - peakBefore)));
        QCOMPARE(StrayFiles(), QStringList());
    }

    // The application host shows a certificate of a CA that is not trusted: every request
    // fails like a network failure. The course opens from its stored description with
    // nothing changed, the report stays queued, and no notice shows.
    void untrustedCertificate() {
        StopServer();
        QVERIFY(StartServer(true));
        const Row before = ReadRow();
        CourseRefresh refresh(m_nam.get());
        QSignalSpy opened(&refresh, &CourseRefresh::Opened);
        QSignalSpy refused(&refresh, &CourseRefresh::Refused);
        QSignalSpy finished(&refresh, &CourseRefresh::Finished);
        refresh.RefreshCourse(ReadCourse());
        QVERIFY(QTest::qWaitFor([&] { return finished.size() + refused.size() > 0; }, 30000));
        QCOMPARE(refused.size(), 0);
        QCOMPARE(opened.size(), 1);
        QVERIFY(!opened[0][0].value<CourseOpening>().answered);
        QCOMPARE(opened[0][0].value<CourseOpening>().title, QString("Stored name"));
        const Row after = ReadRow();
        QCOMPARE(after.info, before.info);
        QCOMPARE(after.data, before.data);
        QCOMPARE(after.sync, before.sync);

        UploadQueue queue(m_nam.get());
        QSignalSpy sent(&queue, &UploadQueue::Sent);
        queue.QueueUpload(UploadQueue::Watch, kLid, kCid,
                          QByteArray::fromHex("aaaaaaaaaaaaaaaaaaaaaaaa00010002"), false);
        QVERIFY(sent.wait(30000));
        QVERIFY(!sent[0][1].toBool());
        QCOMPARE(Uploads(), 1);

        VersionCheck check(m_nam.get());
        QSignalSpy checked(&check, &VersionCheck::Checked);
        QVERIFY(Control("/faults", R"({"version":"34-35"})"));
        check.Start();
        QVERIFY(checked.wait(30000));
        QCOMPARE(checked[0][0].toInt(), 0);
        StopServer();
    }

    // The version check: anything but a well-formed "m-l" shows nothing.
    void version_data() {
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<int>("notice");
        QTest::newRow("JSON") << Answer("/player/", R"({"min":34,"max":35})") << 0;
        QTest::newRow("markup") << Answer("/player/", "<b>34</b>-<i>35</i>") << 0;
        QTest::newRow("binary") << Answer("/player/", QByteArray("\xff\x00-\x01", 4)) << 0;
        QTest::newRow("huge numbers") << Answer("/player/", "99999999999999999999-99999999999999999999") << 0;
        QTest::newRow("negative") << Answer("/player/", "-34-35") << 0;
        QTest::newRow("100 MB of digits")
            << Answer("/player/", "3434343434343434", 0, 100 * 1024 * 1024 / 16) << 0;
        QTest::newRow("100 MB then a dash") << Answer("/player/", "30-35 ", 0, 100 * 1024 * 1024 / 6) << 0;
        QTest::newRow("status 600") << Answer("/player/", "34-35", 600) << 0;
        QTest::newRow("status 400") << Answer("/player/", "34-35", 400) << 0;
        QTest::newRow("sound answer") << Answer("/player/", "30-35") << 1;
    }
    void version() {
        QFETCH(QByteArray, plan);
        QFETCH(int, notice);
        QVERIFY(Control("/faults", plan));
        VersionCheck check(m_nam.get());
        QSignalSpy checked(&check, &VersionCheck::Checked);
        check.Start();
        QVERIFY(checked.wait(60000));
        QCOMPARE(checked[0][0].toInt(), notice);
    }
};

static int RunTests(int argc, char** argv) {
    QApplication app(argc, argv);
    TestBadAnswers test;
    return QTest::qExec(&test, argc, argv);
}
TARSILO_TEST_ENTRY(RunTests)
#include "tst_badanswers.moc"
