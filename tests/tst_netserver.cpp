// Server communication against the test publisher server in the network sandbox,
// with TLS verification on and real database files: course refresh with pictures,
// refusals, the offline fallback, the upload queue and the version check.
//
// Runs inside tools/netbox.sh with NETBOX_NO_SERVER=1: the test starts and stops the
// server itself, so "server down" is a real refused connection.
#include "TestMain.h"
#include "net/AppServer.h"
#include "net/ClientIdentity.h"
#include "net/CourseRefresh.h"
#include "net/Envelope.h"
#include "net/UploadQueue.h"
#include "net/UserRecords.h"
#include "net/VersionCheck.h"
#include "net/WatchRecord.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

// The hex text names the folders in the publisher tree, while the decoded 12 bytes go into the
// database and the envelopes. Both forms come from one constant, so the server's files and the
// stored row describe the same course.
const QByteArray kLidHex = "0123456789abcdef01234567";
const QByteArray kCidHex = "89abcdef0123456789abcdef";
const QByteArray kLid = QByteArray::fromHex(kLidHex);
const QByteArray kCid = QByteArray::fromHex(kCidHex);
const QByteArray kItem = QByteArray::fromHex("aaaaaaaaaaaaaaaaaaaaaaaa");
// Its eight bytes all differ and the upper half is not zero, so a wrong byte order or a cut to 32
// bits would show. It is published as decimal text and compared as big-endian bytes in the second
// opening of refresh().
const qint64 kStamp = 0x0102030405060708LL;

// Pictures the description names, each served by the publisher.
const QStringList kPictures{"cover.png",  "level1.png", "level2.png", "level_3.png",
                            "page_a.png", "page-b.png", "have.png"};

const char* kInfo = R"({"name":"Demo course","img":"cover.png"})";
// Three levels through "items", an "imgs" list of names and numbers, a picture the
// course folder already has, and names that would leave the "data" folder.
const char* kData = R"([
  {"type":"seg","name":"One","stat":1},
  {"_id":"aaaaaaaaaaaaaaaaaaaaaaaa","type":"vid","stat":1,"img":"level1.png","cdn":[1,0],"size":[10,0],
   "items":[{"name":"ch","time":3,"img":"level2.png","items":[{"img":"level_3.png"}]}]},
  {"_id":"bbbbbbbbbbbbbbbbbbbbbbbb","type":"txt","stat":1,"imgs":["page_a.png",1,"page-b.png",2]},
  {"_id":"cccccccccccccccccccccccc","type":"txt","stat":1,"img":"have.png","imgs":["../escape.png",0,"..%2Fesc.png"]}
])";

// Course columns read straight from the table, without CourseRecord in between. When no row can be
// read the defaults stay: empty bytes and zeros.
struct Row {
    QByteArray info, data;
    qint64 sync = 0, last = 0;
    // "last" takes part in the comparison, so refused() also notices an opening that did nothing
    // but move the time.
    bool operator==(const Row& o) const {
        return info == o.info && data == o.data && sync == o.sync && last == o.last;
    }
};

// The shared manager, also noting the kind byte of every envelope in the order it is posted.
class RecordingNam : public QNetworkAccessManager {
public:
    QList<int> posted;

protected:
    // Runs when a request is handed to the manager, so the list shows the order of posting, which
    // can differ from the order of arrival at the server.
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override {
        if (op == PostOperation && data) {
            // peek() leaves the byte in the device, so the base class still sends the whole body.
            // The cast to quint8 keeps kinds above 127 from turning negative.
            const QByteArray head = data->peek(1);
            if (!head.isEmpty()) posted << quint8(head[0]);
        }
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

// Parsing and writing again drops the spaces and line breaks of the literals above, so they can be
// compared with the stored bytes.
QByteArray Compact(const char* json) {
    return QJsonDocument::fromJson(json).toJson(QJsonDocument::Compact);
}

} // namespace

// Qt Test runs the private slots, with init() and cleanup() around each data row. The publisher
// tree and the server process are shared by the whole run; database, settings and network manager
// are new for each row. A test sets up faults through Control(), drives the real network classes
// through m_nam, then compares the database, the course folder and the server's own request log
// with what it expects.
class TestNetServer : public QObject {
    Q_OBJECT

    QString m_pub;
    // Base address of the control endpoint; Control() appends paths such as "/reset" and
    // "/faults".
    QString m_control;
    QProcess m_server;
    // Holds the database file and the course folder, so the connection has to be closed before
    // this is released.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Settings::setInstance() is given the bare pointer, so the instance must be cleared before
    // this object goes.
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<RecordingNam> m_nam;

    // The ready file of an earlier start is removed first, because its presence is the sign that
    // the new process accepts work. The process gets 10 seconds to start and the file another 100
    // x 100 ms to appear.
    bool StartServer() {
        const QString ready = qEnvironmentVariable("NETBOX_DIR") + "/net-ready";
        QFile::remove(ready);
        m_server.start(qEnvironmentVariable("TARSILO_SERVER"),
                       {"--publisher", m_pub, "--cert", qEnvironmentVariable("NETBOX_CERT"), "--key",
                        qEnvironmentVariable("NETBOX_KEY"), "--requests",
                        qEnvironmentVariable("TARSILO_SERVER_LOG"), "--log",
                        qEnvironmentVariable("TARSILO_SERVER_DIAG"), "--ready-file", ready});
        if (!m_server.waitForStarted(10000)) return false;
        for (int i = 0; i < 100 && !QFile::exists(ready); ++i)
            QTest::qWait(100);
        return QFile::exists(ready);
    }
    // Returns only after the process has ended or the waits have run out: the "server down" rows
    // need the port closed, and init() looks at the process state to decide on a restart.
    void StopServer() {
        if (m_server.state() == QProcess::NotRunning) return;
        m_server.terminate();
        if (!m_server.waitForFinished(10000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }

    // A plain request to the control endpoint (not through the shared manager).
    bool Control(const QString& path, const QByteArray& body = "{}") {
        // A manager of its own keeps control posts out of RecordingNam::posted and away from the
        // shorter timeout that offline() may set.
        QNetworkAccessManager nam;
        QNetworkRequest req{QUrl(m_control + path)};
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply = nam.post(req, body);
        QSignalSpy done(reply, &QNetworkReply::finished);
        // The spy is attached after the post, so a reply that has already finished would not
        // signal again and the wait would run its full 10 seconds.
        if (!reply->isFinished()) done.wait(10000);
        // Without an answer the attribute is invalid and converts to 0, so a server that cannot be
        // reached gives false.
        const bool ok = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
        delete reply;
        return ok;
    }
    // Reads the request log afresh, one JSON object per line. The newline at the end leaves an
    // empty last piece, which is skipped; a file that cannot be opened gives an empty list.
    QList<QJsonObject> Log() {
        QFile f(qEnvironmentVariable("TARSILO_SERVER_LOG"));
        QList<QJsonObject> lines;
        if (!f.open(QIODevice::ReadOnly)) return lines;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty()) lines << QJsonDocument::fromJson(line).object();
        return lines;
    }
    // Cuts the five characters of "/img/" and undoes the percent encoding. Sorting makes the
    // parallel downloads comparable, and duplicates stay in, so a picture asked for twice fails
    // the comparison.
    QStringList PicturesAsked() {
        QStringList names;
        for (const QJsonObject& o : Log()) {
            const QString path = o["path"].toString();
            if (path.startsWith("/img/")) names << QUrl::fromPercentEncoding(path.mid(5).toUtf8());
        }
        names.sort();
        return names;
    }
    void Publish(const QString& rel, const QByteArray& bytes) {
        const QString path = m_pub + "/" + rel;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Gives the path without creating it; refused() relies on the folder being absent after an
    // opening.
    QString Folder() const { return m_dir->filePath("course"); }
    QStringList Pictures() const {
        QStringList names = QDir(Folder() + "/data").entryList(QDir::Files);
        names.sort();
        return names;
    }
    // Every file under the test's folder apart from the database and the course pictures.
    QStringList StrayFiles() const {
        QStringList stray;
        for (QDirIterator it(m_dir->path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString rel = QDir(m_dir->path()).relativeFilePath(it.next());
            // A picture that left "data" would turn up here: "../escape.png" written below
            // "course/data" lands at "course/escape.png", which matches neither exception.
            if (rel != "vl5.db" && !rel.startsWith("course/data/")) stray << rel;
        }
        return stray;
    }

    // Leaves "data" and "sync" to their column defaults, and refresh() expects such a row to be
    // sent with sync 0. "last" is 1, so the time of a real opening is later.
    void AddCourse() {
        QSqlQuery q(QSqlDatabase::database());
        q.prepare("REPLACE INTO courses (lid, cid, info, path, last) VALUES (?, ?, ?, ?, ?)");
        q.addBindValue(kLid);
        q.addBindValue(kCid);
        q.addBindValue(QByteArray(R"({"name":"Stored name"})"));
        q.addBindValue(Folder());
        q.addBindValue(qint64(1));
        QVERIFY(q.exec());
    }
    CourseRecord ReadCourse() {
        QSqlQuery q(QSqlDatabase::database());
        q.prepare("SELECT * FROM courses WHERE lid = ? AND cid = ?");
        q.addBindValue(kLid);
        q.addBindValue(kCid);
        if (!q.exec() || !q.next()) return {};
        return CourseRecord::FromRecord(q.record());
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
            r.last = q.value("last").toLongLong();
        }
        return r;
    }
    // Reads without a sort, so the ids come in the order in which the table returns them;
    // storeOnlyThenSendQueued() compares that with the order of queueing.
    QList<qint64> Uploads() {
        QSqlQuery q(QSqlDatabase::database());
        QList<qint64> ids;
        if (q.exec("SELECT * FROM uploads"))
            while (q.next())
                ids << q.value("id").toLongLong();
        return ids;
    }

    // One opening as the main window runs it; returns the Opened payload (the
    // title is empty when the opening was refused) and waits for its pictures.
    struct Opening {
        bool ended = false; // refused, or finished with every picture request over
        int refused = 0;
        CourseOpening opened;
        QList<QVariantList> covers;
    };
    // The spies are attached before RefreshCourse(), so a signal sent during the call itself is
    // caught too. The CourseRefresh is local, hence the waits: its work has to end before it is
    // destroyed.
    Opening Open() {
        CourseRefresh refresh(m_nam.get());
        QSignalSpy refused(&refresh, &CourseRefresh::Refused);
        QSignalSpy opened(&refresh, &CourseRefresh::Opened);
        QSignalSpy finished(&refresh, &CourseRefresh::Finished);
        QSignalSpy cover(&refresh, &CourseRefresh::CoverReady);
        refresh.RefreshCourse(ReadCourse());
        Opening o;
        o.ended = QTest::qWaitFor([&] { return refused.size() + finished.size() > 0; }, 30000);
        if (refused.size()) {
            o.refused = refused[0][0].toInt();
            return o;
        }
        o.opened = opened[0][0].value<CourseOpening>();
        // Finished can come while pictures are still being fetched. Returning then would destroy
        // the object in mid-download and the folder checks would see only part of the files.
        o.ended = QTest::qWaitFor([&] { return refresh.pendingImages() == 0; }, 30000);
        o.covers = cover;
        return o;
    }

private Q_SLOTS:
    // The tree is published before the server starts. Without the sandbox variables QSKIP leaves
    // first, so nothing is written to an empty path and no process is started.
    void initTestCase() {
        m_pub = qEnvironmentVariable("TARSILO_PUBLISHER_DIR");
        m_control = qEnvironmentVariable("TARSILO_SERVER_CONTROL");
        if (m_pub.isEmpty() || qEnvironmentVariable("TARSILO_SERVER").isEmpty())
            QSKIP("runs inside tools/netbox.sh");
        const QString course = kLidHex + "/" + kCidHex + "/";
        Publish(course + "info.json", kInfo);
        Publish(course + "data.json", kData);
        Publish(course + "stamp", QByteArray::number(kStamp));
        Publish(kLidHex + "/user.json", R"({"exams":["dddddddddddddddddddddddd"]})");
        for (const QString& name : kPictures)
            Publish("img/" + name, "picture " + name.toUtf8());
        // Lies beside "img", where "../escape.png" points, so a name that got through would fetch
        // a real file instead of failing by luck.
        Publish("escape.png", "outside");
        QVERIFY(StartServer());
    }
    void cleanupTestCase() { StopServer(); }

    void init() {
        // A "server down" row leaves the process stopped, so the next row starts it again here.
        if (m_server.state() == QProcess::NotRunning) QVERIFY(StartServer());
        // Has to come before the test plants its own rules: it takes away the faults of the row
        // before and empties the request log, which later checks count from zero.
        QVERIFY(Control("/reset"));
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(Database::Open(m_dir->path()));
        m_settings = std::make_unique<Settings>();
        Settings::setInstance(m_settings.get());
        m_nam = std::make_unique<RecordingNam>();
        // The same limit as the program's constant; offline() lowers it for the row in which the
        // server does not answer.
        m_nam->setTransferTimeout(AppServer::kTransferTimeoutMs);
        m_nam->setAutoDeleteReplies(true);
        AddCourse();
    }
    // Takes things down in reverse: the manager with its open requests, then the settings pointer
    // before its object, then the database connection before the folder that holds its file.
    void cleanup() {
        m_nam.reset();
        Settings::setInstance(nullptr);
        m_settings.reset();
        QSqlDatabase::database().close();
        m_dir.reset();
    }

    // The first opening sends sync 0, stores the description, stamp and user record,
    // and fetches every missing picture; the next one, with the stored stamp, changes
    // nothing but "last" and asks for no picture.
    void refresh() {
        // The file "have.png" starts with the content "mine", while the publisher serves "picture
        // have.png". Overwriting it would therefore be seen, not just fetching it.
        QDir().mkpath(Folder() + "/data");
        QFile have(Folder() + "/data/have.png");
        QVERIFY(have.open(QIODevice::WriteOnly));
        have.write("mine");
        have.close();

        const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
        const Opening first = Open();
        QVERIFY(first.ended);
        QCOMPARE(first.refused, 0);
        QVERIFY(first.opened.answered);
        QCOMPARE(first.opened.title, QString("Demo course"));
        QCOMPARE(first.opened.folder, Folder());
        QCOMPARE(first.opened.remoteBase, AppServer::RemoteBase(kLid, kCid));
        QCOMPARE(first.covers.size(), 1);
        QCOMPARE(first.covers[0][0].toString(), QString("cover.png"));
        QCOMPARE(first.covers[0][1].toString(), Folder() + "/data");

        // The description names the pictures, so the refresh request has to be the first line;
        // after it the order of the picture requests is open.
        const QList<QJsonObject> log = Log();
        QCOMPARE(log[0]["method"].toString(), QString("POST"));
        QCOMPARE(log[0]["kind"].toInt(), 11);
        QCOMPARE(QByteArray::fromBase64(log[0]["body"].toString().toLatin1()),
                 Envelope::CourseRefresh(ClientIdentity::Get(), kLid, kCid, 0));

        const Row stored = ReadRow();
        QCOMPARE(stored.info, Compact(kInfo));
        QCOMPARE(stored.data, Compact(kData));
        QCOMPARE(stored.sync, kStamp);
        QVERIFY(stored.last >= t0);
        QCOMPARE(UserRecords::Load(kLid)["exams"].toArray(), QJsonArray{"dddddddddddddddddddddddd"});

        // Seven names less "have.png" leaves six. The numbers in the "imgs" lists and the two
        // names starting with ".." must not lead to a request.
        QStringList fetched = kPictures;
        fetched.removeOne("have.png");
        fetched.sort();
        QCOMPARE(PicturesAsked(), fetched);
        QStringList all = kPictures;
        all.sort();
        QCOMPARE(Pictures().join(","), all.join(","));
        QFile level3(Folder() + "/data/level_3.png");
        QVERIFY(level3.open(QIODevice::ReadOnly));
        QCOMPARE(level3.readAll(), QByteArray("picture level_3.png"));
        QFile mine(Folder() + "/data/have.png");
        QVERIFY(mine.open(QIODevice::ReadOnly));
        QCOMPARE(mine.readAll(), QByteArray("mine"));
        QCOMPARE(StrayFiles(), QStringList());

        QVERIFY(Control("/reset"));
        QTest::qWait(5); // "last" is in milliseconds
        const Opening second = Open();
        QVERIFY(second.ended);
        QVERIFY(second.opened.answered);
        QCOMPARE(second.opened.title, QString("Demo course"));
        const Row again = ReadRow();
        QCOMPARE(again.info, stored.info);
        QCOMPARE(again.data, stored.data);
        QCOMPARE(again.sync, stored.sync);
        QVERIFY(again.last > stored.last);
        const QList<QJsonObject> log2 = Log();
        // One line means the refresh request alone: the pictures are all in the folder by now.
        QCOMPARE(log2.size(), 1);
        // The stamp closes the envelope as eight bytes, 01 02 up to 08, which shows that the
        // stored value was sent and not 0 again.
        QCOMPARE(QByteArray::fromBase64(log2[0]["body"].toString().toLatin1()).right(8),
                 Envelope::BigEndian64(kStamp));
    }

    // Statuses of 300 and more end the opening with the status as the code; nothing
    // is stored, not even "last", and no folder is made.
    void refused_data() {
        // A fault plan for the control endpoint. Empty means no rule: refused() moves the course
        // folder away and the server answers 404 by itself.
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<int>("code");
        QTest::newRow("550 update demand")
            << QByteArray(R"({"rules":[{"host":"app","kind":11,"status":550}]})") << 550;
        QTest::newRow("500") << QByteArray(R"({"rules":[{"host":"app","kind":11,"status":500}]})") << 500;
        QTest::newRow("302") << QByteArray(R"({"rules":[{"host":"app","kind":11,"status":302}]})") << 302;
        QTest::newRow("unknown course, 404") << QByteArray() << 404;
    }
    void refused() {
        QFETCH(QByteArray, plan);
        QFETCH(int, code);
        if (!plan.isEmpty())
            QVERIFY(Control("/faults", plan));
        else
            QFile::rename(m_pub + "/" + kLidHex + "/" + kCidHex, m_pub + "/" + kLidHex + "/away");
        const Row before = ReadRow();
        const Opening o = Open();
        // The folder is moved back before the first check, because a failing check leaves the
        // function and would take the course away from the later tests.
        if (plan.isEmpty())
            QFile::rename(m_pub + "/" + kLidHex + "/away", m_pub + "/" + kLidHex + "/" + kCidHex);
        QVERIFY(o.ended);
        QCOMPARE(o.refused, code);
        QVERIFY(ReadRow() == before);
        QVERIFY(!QDir(Folder()).exists());
        QVERIFY(UserRecords::Load(kLid).isEmpty());
        QCOMPARE(PicturesAsked(), QStringList());
    }

    // Without an answer the course opens from the stored description: sync stays,
    // "last" moves, pictures that cannot be fetched leave no file.
    void offline_data() {
        QTest::addColumn<QByteArray>("plan"); // empty: the server is stopped
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("server down") << QByteArray() << AppServer::kTransferTimeoutMs;
        QTest::newRow("no answer") << QByteArray(R"({"rules":[{"host":"app","hang":4}]})") << 1000;
        QTest::newRow("cut connection")
            << QByteArray(R"({"rules":[{"host":"app","cut":5}]})") << AppServer::kTransferTimeoutMs;
    }
    void offline() {
        QFETCH(QByteArray, plan);
        QFETCH(int, timeoutMs);
        // A description stored by an earlier opening.
        QSqlQuery q(QSqlDatabase::database());
        // Gives the row a full description and sync 5, so that a changed stamp, a lost description
        // and a proper fallback can be told apart.
        q.prepare("UPDATE courses SET info=?, data=?, sync=? WHERE lid = ? AND cid = ?");
        q.addBindValue(QByteArray(R"({"name":"Stored name","img":"cover.png"})"));
        q.addBindValue(QByteArray(R"([{"img":"level1.png"}])"));
        q.addBindValue(qint64(5));
        q.addBindValue(kLid);
        q.addBindValue(kCid);
        QVERIFY(q.exec());
        UserRecords::Store(kLid, QJsonObject{{"exams", QJsonArray{"kept"}}});
        if (plan.isEmpty())
            StopServer();
        else
            QVERIFY(Control("/faults", plan));
        // Must be set before Open(), since a request takes the manager's timeout when it is
        // created.
        m_nam->setTransferTimeout(timeoutMs);

        const Row before = ReadRow();
        const Opening o = Open();
        QVERIFY(o.ended);
        QCOMPARE(o.refused, 0);
        QVERIFY(!o.opened.answered);
        QCOMPARE(o.opened.title, QString("Stored name"));
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(o.opened.data, (QJsonArray{QJsonObject{{"img", "level1.png"}}}));
        QCOMPARE(o.opened.userRecord["exams"].toArray(), QJsonArray{"kept"});
        // The cover is announced although its file could not be fetched, as the empty picture list
        // below confirms.
        QCOMPARE(o.covers.size(), 1);
        QCOMPARE(o.covers[0][0].toString(), QString("cover.png"));
        const Row after = ReadRow();
        QCOMPARE(after.info, before.info);
        QCOMPARE(after.data, before.data);
        QCOMPARE(after.sync, qint64(5));
        QVERIFY(after.last > before.last);
        QVERIFY(QDir(Folder() + "/data").exists());
        QCOMPARE(Pictures(), QStringList());
        QCOMPARE(StrayFiles(), QStringList());
    }

    // A watch report is stored, sent, and deleted when the server takes it; the
    // server keeps exactly the body that was queued.
    void uploadSent() {
        // Positions run from 0 to 100, jump to 300 with the flag set, then run to 320. After the
        // item id the payload holds, as 16-bit numbers, 0, 20, 60 and 64, which are 0, 100, 300
        // and 320 divided by five.
        WatchRecord watch;
        for (int s = 0; s <= 100; ++s)
            watch.Position(s, false);
        watch.Position(300, true);
        for (int s = 301; s <= 320; ++s)
            watch.Position(s, false);
        const QByteArray payload = watch.Close(kItem);
        QCOMPARE(payload, kItem + QByteArray::fromHex("00000014003c0040"));

        UploadQueue queue(m_nam.get());
        QSignalSpy sent(&queue, &UploadQueue::Sent);
        // With false as the last argument the report is sent at once; storeOnlyThenSendQueued()
        // passes true, which leaves it in the table.
        const qint64 id = queue.QueueUpload(UploadQueue::Watch, kLid, kCid, payload, false);
        QVERIFY(id > 0);
        QVERIFY(sent.wait(30000));
        QCOMPARE(sent[0][0].toLongLong(), id);
        QVERIFY(sent[0][1].toBool());
        QCOMPARE(Uploads(), QList<qint64>());

        const QList<QJsonObject> log = Log();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0]["kind"].toInt(), 110);
        QFile stored(m_pub + "/uploads/" + log[0]["upload"].toString());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), Envelope::Build(110, ClientIdentity::Get(), kLid, kCid, payload));
    }

    // A send that fails keeps the row; the next start's SendQueued sends it again
    // and deletes it once the server takes it.
    void uploadKept_data() {
        QTest::addColumn<QByteArray>("plan"); // empty: the server is stopped
        // A redirect and a client error count as failures just like a server error, so the row has
        // to survive these statuses too.
        QTest::newRow("500") << QByteArray(R"({"rules":[{"host":"app","kind":110,"status":500}]})");
        QTest::newRow("302") << QByteArray(R"({"rules":[{"host":"app","kind":110,"status":302}]})");
        QTest::newRow("400") << QByteArray(R"({"rules":[{"host":"app","kind":110,"status":400}]})");
        QTest::newRow("server down") << QByteArray();
    }
    void uploadKept() {
        QFETCH(QByteArray, plan);
        if (plan.isEmpty())
            StopServer();
        else
            QVERIFY(Control("/faults", plan));
        {
            // The block ends the life of this queue before the second one is made, so the second
            // can know the report from the table alone.
            UploadQueue queue(m_nam.get());
            QSignalSpy sent(&queue, &UploadQueue::Sent);
            const qint64 id =
                queue.QueueUpload(UploadQueue::Watch, kLid, kCid, kItem + QByteArray(4, 1), false);
            QVERIFY(sent.wait(30000));
            QVERIFY(!sent[0][1].toBool());
            QCOMPARE(Uploads(), QList<qint64>{id});
        }
        // The next start.
        if (plan.isEmpty()) QVERIFY(StartServer());
        // Lifts the planted status and empties the log, so the single line counted at the end is
        // the repeated send.
        QVERIFY(Control("/reset"));
        UploadQueue queue(m_nam.get());
        QSignalSpy sent(&queue, &UploadQueue::Sent);
        queue.SendQueued();
        QVERIFY(sent.wait(30000));
        QVERIFY(sent[0][1].toBool());
        QCOMPARE(Uploads(), QList<qint64>());
        QCOMPARE(Log().size(), 1);
    }

    // Reports stored while the window closes are not sent; the next start sends them
    // in table order and deletes each.
    void storeOnlyThenSendQueued() {
        UploadQueue queue(m_nam.get());
        const QByteArray exam = QByteArray::fromHex("eeeeeeeeeeeeeeeeeeeeeeee") + char(0);
        // The exam is queued first although its kind, 111, is the higher one. Posting 111 before
        // 110 then shows table order and not an order by kind.
        const qint64 first = queue.QueueUpload(UploadQueue::Exam, kLid, kCid, exam, true);
        const qint64 second =
            queue.QueueUpload(UploadQueue::Watch, kLid, kCid, kItem + QByteArray(4, 2), true);
        const QList<qint64> both{first, second};
        QCOMPARE(Uploads(), both);
        // Keeps the event loop running for a while, so that a send started by mistake would reach
        // the server's log.
        QTest::qWait(200);
        QCOMPARE(Log().size(), 0);

        QSignalSpy sent(&queue, &UploadQueue::Sent);
        queue.SendQueued();
        QTRY_COMPARE_WITH_TIMEOUT(sent.size(), 2, 30000);
        QCOMPARE(Uploads(), QList<qint64>());
        // Posted in table order; the two requests then run side by side, so the
        // server may see them in either order.
        QCOMPARE(m_nam->posted, (QList<int>{111, 110}));
        QList<int> arrived;
        for (const QJsonObject& o : Log())
            arrived << o["kind"].toInt();
        std::sort(arrived.begin(), arrived.end());
        QCOMPARE(arrived, (QList<int>{110, 111}));
    }

    void version_data() {
        // From the first row to the second only the first number rises, 30 to 34, and the result
        // goes from 1 to 550. Lowering the second number to 33 gives 0, and so do answers with one
        // part or three.
        QTest::addColumn<QByteArray>("answer"); // empty: the server is stopped
        QTest::addColumn<int>("notice");
        QTest::newRow("30-35") << QByteArray("30-35") << 1;
        QTest::newRow("34-35") << QByteArray("34-35") << 550;
        QTest::newRow("30-33") << QByteArray("30-33") << 0;
        QTest::newRow("35") << QByteArray("35") << 0;
        QTest::newRow("30-35-40") << QByteArray("30-35-40") << 0;
        QTest::newRow("server down") << QByteArray() << 0;
    }
    void version() {
        QFETCH(QByteArray, answer);
        QFETCH(int, notice);
        if (answer.isEmpty())
            StopServer();
        else
            QVERIFY(Control("/faults", R"({"version":")" + answer + R"("})"));
        VersionCheck check(m_nam.get());
        QSignalSpy checked(&check, &VersionCheck::Checked);
        check.Start();
        // Checked has to arrive without a server as well; there it carries 0, the same as an
        // answer that asks for nothing.
        QVERIFY(checked.wait(30000));
        QCOMPARE(checked[0][0].toInt(), notice);
        if (!answer.isEmpty()) {
            const QList<QJsonObject> log = Log();
            QCOMPARE(log.size(), 1);
            QCOMPARE(log[0]["method"].toString(), QString("GET"));
            QCOMPARE(log[0]["path"].toString(), QString("/player/"));
        }
    }
};

TARSILO_TEST_GUILESS_MAIN(TestNetServer)
#include "tst_netserver.moc"
