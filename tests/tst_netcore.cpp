// Server communication without a server: the request envelope, the install id,
// watched stretches in 5-second units, refresh answers read leniently (malformed
// ones included) and applied to a real database file, picture names, and the
// version answers.
#include "TestMain.h"
#include "model/CourseModel.h"
#include "net/AppServer.h"
#include "net/ClientIdentity.h"
#include "net/CourseRefresh.h"
#include "net/Envelope.h"
#include "net/RefreshAnswer.h"
#include "net/UserRecords.h"
#include "net/VersionCheck.h"
#include "net/WatchRecord.h"
#include "store/BrandConfig.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <memory>

namespace {

// Each id is 12 bytes, written as 24 hex digits. The two differ, so swapping them in an envelope,
// a query or an address makes a comparison fail.
const QByteArray kLid = QByteArray::fromHex("0123456789abcdef01234567");
const QByteArray kCid = QByteArray::fromHex("89abcdef0123456789abcdef");

// Gives the 8 bytes of a stamp with the highest byte first: 42 becomes seven zero bytes and 0x2a.
// Negative values come out in two's complement.
QByteArray Be64(qint64 v) {
    QByteArray b(8, '\0');
    qToBigEndian<qint64>(v, b.data());
    return b;
}

// The result is a complete JSON string with its quotes, ready to be put after "sec": in a body.
// Base64 has no character that JSON needs escaped.
QByteArray Sec(const QByteArray& bytes) {
    return "\"" + bytes.toBase64() + "\"";
}

// "0 62 s180 210": positions reported in order; "s" marks the first one after a seek.
void Feed(WatchRecord& w, const QString& script) {
    // "0 62 s180 210" becomes Position(0, false), Position(62, false), Position(180, true) and
    // Position(210, false). A minus sign is passed on as part of the number.
    for (const QString& step : script.split(' ', Qt::SkipEmptyParts)) {
        const bool seek = step.startsWith('s');
        w.Position(step.mid(seek ? 1 : 0).toLongLong(), seek);
    }
}

// Holds the columns of a course row that the refresh tests compare before and after an answer.
struct Row {
    QByteArray info, data;
    qint64 sync = 0, last = 0;
};

// Reads the table directly rather than through the classes under test. If the row is missing the
// defaults come back, and their sync of 0 differs from the 77 that AddCourse stores.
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

} // namespace

class TestNetCore : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Also registered as the global Settings instance, so it must be unregistered before it is
    // destroyed.
    std::unique_ptr<Settings> m_settings;

    // Only names the folder. No one creates it in advance, because the refused rows check that it
    // still does not exist.
    QString CourseFolder() const { return m_dir->filePath("course"); }

    // A course row as the library adds it, with a stored description and stamp.
    CourseRecord AddCourse(const QString& path) {
        // The row is first inserted with last = 5, then given its description and sync = 77, and
        // finally read back, so the caller gets a record made from real columns. A failed insert
        // or read returns a default record, which apply() notices by its sync.
        QSqlQuery q(QSqlDatabase::database());
        q.prepare("REPLACE INTO courses (lid, cid, info, path, last) VALUES (?, ?, ?, ?, ?)");
        q.addBindValue(kLid);
        q.addBindValue(kCid);
        q.addBindValue(QByteArray(R"({"name":"Stored"})"));
        q.addBindValue(path);
        q.addBindValue(qint64(5));
        if (!q.exec()) return {};
        q.prepare("UPDATE courses SET info=?, data=?, sync=? WHERE lid = ? AND cid = ?");
        q.addBindValue(QByteArray(R"({"name":"Stored"})"));
        q.addBindValue(QByteArray(R"([{"type":"seg","name":"S","stat":1}])"));
        q.addBindValue(qint64(77));
        q.addBindValue(kLid);
        q.addBindValue(kCid);
        q.exec();
        // The user record is stored under the first id alone, so it does not belong to this one
        // course. Its exam "stored" shows later whether an answer replaced it.
        UserRecords::Store(kLid, QJsonObject{{"exams", QJsonArray{"stored"}}});
        q.prepare("SELECT * FROM courses WHERE lid = ? AND cid = ?");
        q.addBindValue(kLid);
        q.addBindValue(kCid);
        if (!q.exec() || !q.next()) return {};
        return CourseRecord::FromRecord(q.record());
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so a row cannot
    // see what an earlier one stored. The database is opened first, and the Settings object is
    // built on top of it.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(Database::Open(m_dir->path()));
        m_settings = std::make_unique<Settings>();
        Settings::setInstance(m_settings.get());
    }
    // Takes down in reverse order: the global pointer is cleared before its object goes, and the
    // database is closed before the directory with its file is removed, as some systems refuse to
    // delete an open file.
    void cleanup() {
        Settings::setInstance(nullptr);
        m_settings.reset();
        QSqlDatabase::database().close();
        m_dir.reset();
    }

    void envelope() {
        const QByteArray id(16, 'I');
        // A refresh request is 50 bytes: 2 leading bytes, the 16-byte install id, two ids of 12
        // bytes and the 8-byte stamp. There are no separators, so every length must be exact.
        QCOMPARE(Envelope::CourseRefresh(id, kLid, kCid, 0),
                 QByteArray("\x0b\x01", 2) + id + kLid + kCid + QByteArray(8, '\0'));
        QCOMPARE(Envelope::CourseRefresh(id, kLid, kCid, -2).right(8),
                 QByteArray(8, '\xff').left(7) + '\xfe');
        // Eight different bytes reveal any wrong byte order, which the 0 and -2 above could partly
        // hide.
        QCOMPARE(Envelope::CourseRefresh(id, kLid, kCid, 0x0102030405060708LL).right(8),
                 QByteArray::fromHex("0102030405060708"));
        QCOMPARE(int(Envelope::UploadKind(-1)), 110);
        QCOMPARE(int(Envelope::UploadKind(-2)), 111);
        // This envelope carries neither install id nor stamp, just 2 leading bytes and the two
        // ids, 26 bytes in all.
        QCOMPARE(Envelope::ExamStartCheck(kLid, kCid), QByteArray("\x32\x01", 2) + kLid + kCid);
    }

    // Made once at the first start, stored as hex text, the same afterwards; a
    // damaged stored value is replaced. The preferences record ignores the row.
    void installId() {
        const QByteArray id = ClientIdentity::Get();
        QCOMPARE(id.size(), 16);
        QVERIFY(id != QByteArray(16, '\0'));
        QCOMPARE(ClientIdentity::Get(), id);
        // Looks at the table itself, since comparing two Get() calls would not show whether the id
        // was stored or in which form: 32 hex characters for 16 bytes.
        QSqlQuery q(QSqlDatabase::database());
        QVERIFY(q.exec("SELECT * FROM configs"));
        QByteArray stored;
        while (q.next())
            if (q.value("key").toString() == "pinst") stored = q.value("val").toByteArray();
        QCOMPARE(stored, id.toHex());
        // Built while the id row is in configs, to show that a key which is not a preference does
        // not disturb the loading.
        Settings fresh;
        QCOMPARE(fresh.pcache, 2);

        // QByteArray::fromHex skips characters that are not hex digits, so such text does not fail
        // by itself: this one would still yield 5 bytes. The length has to be checked too. The
        // second Get() below shows that the replacement is kept.
        m_settings->Write("pinst", QByteArray("not hex at all, 32 characters!!"));
        const QByteArray replaced = ClientIdentity::Get();
        QCOMPARE(replaced.size(), 16);
        QCOMPARE(ClientIdentity::Get(), replaced);
        QCOMPARE(ClientIdentity::Parse("00112233445566778899AABBCCDDEEFF").size(), 16);
        // Valid hex of the wrong length gives an empty result, not a short id that would shift
        // every later field of an envelope.
        QVERIFY(ClientIdentity::Parse("0011").isEmpty());
    }

    // A unit is 5 seconds, rounded to the nearest: 62 / 5 = 12.4 gives 12, and 3 / 5 = 0.6 gives
    // 1. Whole seconds cannot fall exactly on a half.
    void units_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<int>("units");
        QTest::newRow("0") << qint64(0) << 0;
        QTest::newRow("2 rounds down") << qint64(2) << 0;
        QTest::newRow("3 rounds up") << qint64(3) << 1;
        QTest::newRow("62") << qint64(62) << 12;
        QTest::newRow("320") << qint64(320) << 64;
        QTest::newRow("45 h 30 min is held to 16 bits") << qint64(163800) << 32760;
        // 200000 / 5 = 40000 does not fit a signed 16-bit number. It is held at 32767, where a
        // plain cast would wrap to a negative value.
        QTest::newRow("past 16 bits") << qint64(200000) << 32767;
    }
    void units() {
        QFETCH(qint64, seconds);
        QFETCH(int, units);
        QCOMPARE(int(WatchRecord::Units(seconds)), units);
    }

    void watch_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QByteArray>("stretches"); // hex, 16-bit start and end per stretch
        // In units 0 to 62 is 0 to 12 (0x0c), and 180 to 210 is 36 to 42 (0x24 to 0x2a). The seek
        // ends the first stretch at 62, the last position before it, and not at 180.
        QTest::newRow("1:02 then 3:00 to 3:30") << "0 30 62 s180 200 210" << QByteArray("0000000c0024002a");
        QTest::newRow("seek from 100 to 300, stop at 320")
            << "0 50 100 s300 320" << QByteArray("00000014003c0040");
        // 4 seconds would round to one unit, yet nothing is reported: the length is judged in
        // seconds before rounding. With the rows for 5 and 6 seconds, a stretch counts only when
        // it is longer than 5.
        QTest::newRow("4 seconds only") << "0 1 2 3 4" << QByteArray();
        QTest::newRow("6 seconds count") << "0 6" << QByteArray("00000001");
        QTest::newRow("pause and resume make one stretch") << "0 10 10 10 11 50" << QByteArray("0000000a");
        QTest::newRow("short stretch before a seek is dropped") << "0 5 s100 130" << QByteArray("0014001a");
        // The second stretch lies inside the first and is still reported, so overlapping stretches
        // are not merged.
        QTest::newRow("seek back") << "0 60 s10 40" << QByteArray("0000000c00020008");
        // The stretch begun at 100 has no length when the next seek comes, so it is dropped and
        // only 0 to 20 and 200 to 230 remain.
        QTest::newRow("seek straight after a seek") << "0 20 s100 s200 230" << QByteArray("000000040028002e");
        QTest::newRow("negative positions are ignored") << "0 -1 30 -2" << QByteArray("00000006");
    }
    void watch() {
        QFETCH(QString, script);
        QFETCH(QByteArray, stretches);
        WatchRecord w;
        Feed(w, script);
        const QByteArray item = QByteArray::fromHex("aaaaaaaaaaaaaaaaaaaaaaaa");
        // Close() also ends the stretch still running, as no script marks its own end. With
        // nothing to report the payload is wholly empty, without even the item id.
        const QByteArray payload = w.Close(item);
        QCOMPARE(payload, stretches.isEmpty() ? QByteArray() : item + QByteArray::fromHex(stretches));
        // Closing empties the record: the next item starts from nothing.
        QCOMPARE(w.last(), qint64(0));
        QCOMPARE(w.start(), qint64(0));
        QVERIFY(w.stretches().isEmpty());
        QVERIFY(w.Close(item).isEmpty());
    }

    void answer_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("course");
        QTest::addColumn<bool>("stamp");
        QTest::addColumn<qint64>("sync"); // what a new description is stored with
        QTest::addColumn<bool>("user");
        // Both fragments are members without outer braces, so each row can combine them into a
        // body with or without a stamp.
        const QByteArray crs = R"("crs":{"info":{"name":"N"},"data":[{"type":"vid"}]})";
        const QByteArray lcn = R"("lcn":{"data":{"exams":["a"]}})";
        QTest::newRow("whole answer") << "{" + crs + R"(,"sec":)" + Sec(Be64(42)) + "," + lcn + "}" << true
                                      << true << qint64(42) << true;
        QTest::newRow("unchanged course")
            << "{\"sec\":" + Sec(Be64(42)) + "," + lcn + "}" << false << true << qint64(42) << true;
        // The decoded value has 12 bytes and only the first 8 are read. The negative number shows
        // that the stamp is signed.
        QTest::newRow("longer sec, first 8 bytes")
            << "{\"sec\":" + Sec(Be64(-9) + "rest") + "}" << false << true << qint64(-9) << false;
        QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << false << false << qint64(0) << false;
        QTest::newRow("empty") << QByteArray() << false << false << qint64(0) << false;
        QTest::newRow("an array") << QByteArray("[1,2]") << false << false << qint64(0) << false;
        // A stamp that cannot be used does not spoil the course beside it: the description is
        // taken and stored with 0. The next rows expect the same for a stamp that is missing, not
        // base64 or not a string.
        QTest::newRow("sec of 7 bytes")
            << "{" + crs + ",\"sec\":" + Sec(Be64(42).left(7)) + "}" << true << false << qint64(0) << false;
        QTest::newRow("sec missing") << "{" + crs + "}" << true << false << qint64(0) << false;
        QTest::newRow("sec not base64")
            << "{" + crs + R"(,"sec":"!!##")" + "}" << true << false << qint64(0) << false;
        QTest::newRow("sec a number")
            << "{" + crs + R"(,"sec":12345678)" + "}" << true << false << qint64(0) << false;
        // From here on a part has the wrong shape and is ignored as a whole. A course needs both
        // info and data, so one of them alone must not replace half of a stored description.
        QTest::newRow("lcn without data")
            << QByteArray(R"({"lcn":{"x":1}})") << false << false << qint64(0) << false;
        QTest::newRow("lcn data not an object")
            << QByteArray(R"({"lcn":{"data":[]}})") << false << false << qint64(0) << false;
        QTest::newRow("crs info not an object")
            << QByteArray(R"({"crs":{"info":"x","data":[]}})") << false << false << qint64(0) << false;
        QTest::newRow("crs without data")
            << QByteArray(R"({"crs":{"info":{}}})") << false << false << qint64(0) << false;
    }
    void answer() {
        QFETCH(QByteArray, body);
        QFETCH(bool, course);
        QFETCH(bool, stamp);
        QFETCH(qint64, sync);
        QFETCH(bool, user);
        const RefreshAnswer a = RefreshAnswer::Parse(body);
        QCOMPARE(a.hasCourse, course);
        QCOMPARE(a.hasStamp, stamp);
        QCOMPARE(a.SyncToStore(), sync);
        QCOMPARE(a.hasUserRecord, user);
        if (course) QCOMPARE(a.info.value("name").toString(), QString("N"));
    }

    // Applying answers to a real course row, without a server: what is stored,
    // what the opening shows, and that nothing is written outside the course.
    void apply_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("title"); // shown; empty: the opening is refused
        QTest::addColumn<qint64>("sync");   // stored afterwards
        QTest::addColumn<QString>("exam");  // first passed exam of the user record afterwards
        // Each picture name is a parent path, an absolute path or a number. If "../../evil.png"
        // were followed from course/data it would end up in the temporary directory itself, where
        // the file list in apply() would reveal it.
        const QByteArray crs = R"("crs":{"info":{"name":"New","img":"../cover.png"},)"
                               R"("data":[{"img":"../../evil.png","imgs":["..\\x.png",1,"/abs.png",2]}]})";
        QTest::newRow("new description") << 200 << false << "{" + crs + ",\"sec\":" + Sec(Be64(99)) + "}"
                                         << "New" << qint64(99) << "stored";
        // "AAE=" decodes to the two bytes 00 01, too few for a stamp. The new description is
        // stored with sync 0, since keeping 77 would tie the old stamp to the new text.
        QTest::newRow("new description, short sec") << 200 << false << "{" + crs + ",\"sec\":\"AAE=\"}"
                                                    << "New" << qint64(0) << "stored";
        QTest::newRow("not JSON") << 200 << false << QByteArray("\x89PNG garbage", 12) << "Stored"
                                  << qint64(77) << "stored";
        QTest::newRow("user record") << 200 << false << QByteArray(R"({"lcn":{"data":{"exams":["p"]}}})")
                                     << "Stored" << qint64(77) << "p";
        QTest::newRow("lcn without data")
            << 200 << false << QByteArray(R"({"lcn":{}})") << "Stored" << qint64(77) << "stored";
        QTest::newRow("no network") << 0 << true << QByteArray() << "Stored" << qint64(77) << "stored";
        // Status 200 together with a failure is treated like no network: the stored course opens
        // and no refusal is raised.
        QTest::newRow("cut after the headers")
            << 200 << true << QByteArray() << "Stored" << qint64(77) << "stored";
        QTest::newRow("550") << 550 << true << QByteArray() << "" << qint64(77) << "stored";
        QTest::newRow("404") << 404 << true << QByteArray() << "" << qint64(77) << "stored";
        // The body would be a valid answer and no failure is flagged, so the status alone must
        // refuse it and leave the stored row as it was.
        QTest::newRow("302") << 302 << false << QByteArray(R"({"crs":{"info":{},"data":[]}})") << ""
                             << qint64(77) << "stored";
    }
    void apply() {
        QFETCH(int, status);
        QFETCH(bool, failed);
        QFETCH(QByteArray, body);
        QFETCH(QString, title);
        QFETCH(qint64, sync);
        QFETCH(QString, exam);
        const CourseRecord row = AddCourse(CourseFolder());
        // Confirms that AddCourse worked, as a default record would make the later comparisons
        // meaningless.
        QCOMPARE(row.sync, qint64(77));
        const Row before = ReadRow();

        QNetworkAccessManager nam;
        CourseRefresh refresh(&nam);
        // The spies must be connected before ApplyRefresh: it emits during the call, and the
        // results are checked without running an event loop.
        QSignalSpy refused(&refresh, &CourseRefresh::Refused);
        QSignalSpy opened(&refresh, &CourseRefresh::Opened);
        QSignalSpy cover(&refresh, &CourseRefresh::CoverReady);
        const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
        refresh.ApplyRefresh(status, failed, body, row);
        const Row after = ReadRow();

        if (title.isEmpty()) {
            QCOMPARE(refused.size(), 1);
            QCOMPARE(refused[0][0].toInt(), status);
            QCOMPARE(opened.size(), 0);
            // A refused course does not count as opened, so its time stays as it was and no folder
            // is made for it.
            QCOMPARE(after.last, before.last);
            QVERIFY(!QDir(CourseFolder()).exists());
        } else {
            QCOMPARE(refused.size(), 0);
            QCOMPARE(opened.size(), 1);
            const CourseOpening o = opened[0][0].value<CourseOpening>();
            QCOMPARE(o.title, title);
            // Answered means that the transfer did not fail, even when the body was unusable: the
            // "not JSON" row expects true while the stored title is shown.
            QCOMPARE(o.answered, !failed);
            QCOMPARE(o.folder, CourseFolder());
            QCOMPARE(o.userRecord.value("exams").toArray().first().toString(), exam);
            QCOMPARE(o.remoteBase, AppServer::RemoteBase(kLid, kCid));
            QVERIFY(QDir(CourseFolder() + "/data").exists());
            QVERIFY(after.last >= t0);
            // The refused picture names asked for nothing and wrote nothing.
            QCOMPARE(refresh.pendingImages(), 0);
            // The cover signal comes once even when there is no picture to show, with an empty
            // name. That covers a refused cover name as well as the stored description, which has
            // none.
            QCOMPARE(cover.size(), 1);
            QCOMPARE(cover[0][0].toString(), QString());
        }
        QCOMPARE(after.sync, sync);
        QCOMPARE(UserRecords::Load(kLid).value("exams").toArray().first().toString(), exam);
        if (title == "New") {
            // The key order differs from the answer because the object was parsed and written
            // again, and QJsonObject sorts its keys. The refused picture name is still stored as
            // it came.
            QCOMPARE(after.info, QByteArray(R"({"img":"../cover.png","name":"New"})"));
            QVERIFY(after.data.startsWith(R"([{"img":"../../evil.png")"));
        } else {
            QCOMPARE(after.info, before.info);
            QCOMPARE(after.data, before.data);
        }
        QStringList files;
        // Lists files and not folders, so the created data folder is allowed while any picture
        // written anywhere in the directory fails the comparison.
        for (QDirIterator it(m_dir->path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            files << QDir(m_dir->path()).relativeFilePath(it.next());
        QCOMPARE(files, QStringList{"vl5.db"});
    }

    // Without a usable storage folder nothing is created in the working folder.
    void applyWithoutFolder() {
        const CourseRecord row = AddCourse(QString());
        QNetworkAccessManager nam;
        CourseRefresh refresh(&nam);
        QSignalSpy opened(&refresh, &CourseRefresh::Opened);
        const QString cwd = QDir::currentPath();
        // The working folder is the temporary directory during the call, so a relative "data"
        // folder would show up there. It is restored before the first check, because a failing
        // QCOMPARE returns at once and would leave it changed.
        QDir::setCurrent(m_dir->path());
        refresh.ApplyRefresh(200, false, R"({"crs":{"info":{"img":"c.png"},"data":[{"img":"d.png"}]}})", row);
        QDir::setCurrent(cwd);
        QCOMPARE(opened.size(), 1);
        // Both picture names are plain ones that would be acceptable, so only the empty course
        // path can be what keeps them from being requested.
        QCOMPARE(refresh.pendingImages(), 0);
        QVERIFY(!QDir(m_dir->filePath("data")).exists());
    }

    // A picture already in the folder is not asked for; refused names call done at once.
    void fetchImageWithoutRequest() {
        QNetworkAccessManager nam;
        CourseRefresh refresh(&nam);
        QDir().mkpath(CourseFolder() + "/data");
        QFile f(CourseFolder() + "/data/here.png");
        // An empty file is enough, as only its presence matters for not asking again.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        int done = 0;
        for (const char* name : {"here.png", "", "../here.png", "a/b.png", "C:x.png"})
            refresh.FetchImage(CourseFolder(), name, [&done] { ++done; });
        // The count is read right after the loop without an event loop, so each callback must have
        // run inside FetchImage. A caller waiting for a refused picture would otherwise wait for
        // good.
        QCOMPARE(done, 5);
        QCOMPARE(refresh.pendingImages(), 0);
    }

    void imageNames() {
        const QJsonArray items = QJsonDocument::fromJson(R"([
            {"img":"a","items":[{"img":"b","items":[{"img":"c","imgs":["c1",3,"c2",4]}]}]},
            {"imgs":["d1",7,"d2",8]},
            {"img":""},
            "not an object",
            {"img":"e","imgs":"not an array"}
        ])")
                                     .array();
        // Nested items come before the item that holds them, so c precedes b and a. Within an item
        // its own img comes first and then imgs. Numbers, empty names, an item that is no object
        // and an imgs that is no array are skipped without losing their neighbours.
        QCOMPARE(CourseModel::ImageNames(items), (QStringList{"c", "c1", "c2", "b", "a", "d1", "d2", "e"}));
    }

    void addresses() {
        const QString hostQuery =
            QString("%1/?p=1&v=33&u=%2").arg(BrandConfig::appServerHost, BrandConfig::publisherId);
        QCOMPARE(AppServer::Url(), "https://" + hostQuery);
        // The path goes between the host's slash and the query, giving "/player/?p=1" and so on.
        QCOMPARE(AppServer::Url("player/"), "https://" + QString(hostQuery).replace("?", "player/?"));
        // An unencoded # or ? would end the path early, and the rest of the name would be read as
        // fragment or query.
        QVERIFY(AppServer::ImageUrl("a b#?.png").contains("/img/a%20b%23%3F.png?p=1&"));
        QCOMPARE(AppServer::RemoteBase(kLid, kCid),
                 QString(".%1/0123456789abcdef01234567/%2/89abcdef0123456789abcdef/")
                     .arg(BrandConfig::contentDomain, BrandConfig::accessSegment));
        // Without the main window's time-out on the manager, no request waits forever.
        QNetworkAccessManager nam;
        QCOMPARE(AppServer::EnvelopeRequest(&nam).transferTimeout(), AppServer::kTransferTimeoutMs);
        QCOMPARE(AppServer::EnvelopeRequest(&nam).header(QNetworkRequest::ContentTypeHeader).toString(),
                 QString("application/octet-stream"));
        // Once the manager has its own time-out the request is left at 0, which Qt takes as not
        // set, so the manager's value applies.
        nam.setTransferTimeout(1000);
        QCOMPARE(AppServer::Request(AppServer::Url("player/"), &nam).transferTimeout(), 0);
    }

    // A body is the lowest supported and the newest version, compared with 33. 30-35 gives 1
    // because 35 is above 33, 34-35 gives 550 because even the lowest is above it, and 33-34 is
    // still supported.
    void version_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("notice");
        QTest::newRow("30-35 newer") << QByteArray("30-35") << 1;
        QTest::newRow("34-35 unsupported") << QByteArray("34-35") << 550;
        QTest::newRow("30-33 current") << QByteArray("30-33") << 0;
        QTest::newRow("35 one part") << QByteArray("35") << 0;
        QTest::newRow("30-35-40 three parts") << QByteArray("30-35-40") << 0;
        QTest::newRow("33-34") << QByteArray("33-34") << 1;
        QTest::newRow("with a line end") << QByteArray("30-35\n") << 1;
        QTest::newRow("unreadable parts") << QByteArray("x-y") << 0;
        // An unreadable lowest version does not lock the user out: only the newest, 40, counts,
        // and it gives the ordinary notice.
        QTest::newRow("unreadable lowest") << QByteArray("x-40") << 1;
        QTest::newRow("empty") << QByteArray() << 0;
    }
    void version() {
        QFETCH(QByteArray, body);
        QFETCH(int, notice);
        QCOMPARE(VersionCheck::NoticeFor(body), notice);
    }
};

TARSILO_TEST_GUILESS_MAIN(TestNetCore)
#include "tst_netcore.moc"
