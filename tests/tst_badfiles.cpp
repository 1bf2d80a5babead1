// Bad local files: start-up on a damaged, foreign, truncated or read-only "vl5.db" (and
// a read-only data folder), and plays of damaged ".velo" files. Each case ends in the
// database notice, the database error dialog or a play error code (or plays what is
// sound), never in a crash, and nothing of the user's is deleted or overwritten.
//
// Runs inside tools/netbox.sh (without the server) for its private mount namespace: the
// read-only cases mount read-only, since file modes do not stop root.
#include "TestMain.h"
#include "widgets/MessageDialog.h"
#include "app/MainWindow.h"
#include "course/LibraryPage.h"
#include "course/LibraryRow.h"
#include "course/SidePanel.h"
#include "media/Decoder.h"
#include "media/VeloReader.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "../tools/mediaplay/MediaHarness.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray kLid = QByteArray::fromHex("0123456789abcdef01234567");
const QByteArray kCid = QByteArray::fromHex("89abcdef0123456789abcdef");

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}
QByteArray Hash(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}
void CloseDatabase() {
    {
        QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
}
bool Mount(const QStringList& args) {
    return QProcess::execute("mount", args) == 0;
}

// How a start-up on a database file ends.
enum Outcome {
    Library,  // the window shows the library
    DbDialog, // the window shows the database error dialog with "Reset APP"
    DbNotice, // the database cannot be opened: start-up shows "DbErr." and ends
};

} // namespace
Q_DECLARE_METATYPE(Outcome)

class TestBadFiles : public QObject {
    Q_OBJECT

    QByteArray m_goodDb; // a library with one course, a position, a report and settings
    QTemporaryDir m_clips;
    QString m_clip;       // a short video clip, packed
    qint64 m_payload = 0; // first byte after the frame index
    std::unique_ptr<Settings> m_settings;

    // A library as the player leaves it.
    QByteArray MakeGoodDb() {
        QTemporaryDir dir;
        if (!Database::Open(dir.path())) return {};
        QSqlQuery q(QSqlDatabase::database());
        q.prepare("REPLACE INTO courses (lid, cid, info, path, last) VALUES (?, ?, ?, ?, ?)");
        q.addBindValue(kLid);
        q.addBindValue(kCid);
        q.addBindValue(QByteArray(R"({"name":"Kept course"})"));
        q.addBindValue(dir.filePath("course"));
        q.addBindValue(qint64(1));
        q.exec();
        q.prepare("REPLACE INTO metas (id, key, num) VALUES (?, 0, ?)");
        q.addBindValue(QByteArray(12, 'm'));
        q.addBindValue(321);
        q.exec();
        q.prepare("INSERT INTO uploads (body) VALUES (?)");
        q.addBindValue(QByteArray(40, 'u'));
        q.exec();
        q.exec("REPLACE INTO configs (key, val) VALUES ('plang', 'English')");
        CloseDatabase();
        return ReadAll(dir.filePath("vl5.db"));
    }

private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariable("NETBOX_DIR").isEmpty()) QSKIP("runs inside tools/netbox.sh");
        m_goodDb = MakeGoodDb();
        QVERIFY(m_goodDb.size() > 4096);

        const QString mp4 = m_clips.filePath("clip.mp4");
        QProcess ff;
        ff.start("ffmpeg", {"-v",
                            "error",
                            "-y",
                            "-f",
                            "lavfi",
                            "-i",
                            "sine=frequency=440:duration=2:sample_rate=48000",
                            "-f",
                            "lavfi",
                            "-i",
                            "testsrc=size=160x120:rate=25:duration=2",
                            "-c:a",
                            "aac",
                            "-c:v",
                            "libx264",
                            "-preset",
                            "veryfast",
                            "-pix_fmt",
                            "yuv420p",
                            "-g",
                            "25",
                            mp4});
        QVERIFY(ff.waitForFinished(120000));
        m_clip = m_clips.filePath("clip.velo");
        QCOMPARE(QProcess::execute(VELO_EXE, {"pack", mp4, m_clip}), 0);
        VeloReader reader;
        QCOMPARE(reader.OpenFile(m_clip.toStdString()), 0);
        m_payload = reader.AudioEntries()[0].pos;
        for (uint32_t i = 0; i < reader.VideoCount(); ++i)
            m_payload = std::min<qint64>(m_payload, reader.VideoEntries()[i].pos);
        reader.Close();
        QVERIFY(m_payload > 40);
        // The mp4 for the "replaced by an MP4" case.
        QVERIFY(QFile::copy(mp4, m_clips.filePath("replacement.mp4")));
    }

    void cleanup() {
        Settings::setInstance(nullptr);
        m_settings.reset();
    }

    // Start-up on a damaged database, as Startup::Run takes it: open, settings, window.
    void database_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<bool>("keptBytes"); // the file's bytes stay exactly as they were
        QTest::newRow("zero bytes") << "zero" << Library << false;
        QTest::newRow("random bytes") << "random" << DbDialog << true;
        QTest::newRow("random bytes behind a database header") << "random-header" << DbDialog << true;
        QTest::newRow("truncated to its first page") << "truncated-1" << DbDialog << true;
        QTest::newRow("truncated to half") << "truncated-half" << DbDialog << true;
        // Its configs table takes the window's settings on close; the user's rows stay.
        QTest::newRow("tables with other columns") << "other-columns" << DbDialog << false;
        QTest::newRow("other columns, no version") << "other-columns-unversioned" << DbDialog << false;
        QTest::newRow("read-only file") << "read-only-file" << DbNotice << true;
        QTest::newRow("read-only data folder") << "read-only-folder" << DbNotice << true;
        QTest::newRow("read-only data folder, no file") << "read-only-empty-folder" << DbNotice << true;
        QTest::newRow("sound library") << "good" << Library << false;
    }
    void database() {
        QFETCH(QString, fixture);
        QFETCH(Outcome, outcome);
        QFETCH(bool, keptBytes);
        QTemporaryDir dir;
        const QString db = dir.filePath("vl5.db");
        QByteArray bytes;
        if (fixture == "zero") {
            bytes = "";
        } else if (fixture == "random") {
            bytes.resize(20000);
            QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        } else if (fixture == "random-header") {
            bytes = m_goodDb.left(100);
            QByteArray tail(20000, Qt::Uninitialized);
            QRandomGenerator(8).fillRange(reinterpret_cast<quint32*>(tail.data()), tail.size() / 4);
            bytes += tail;
        } else if (fixture == "truncated-1") {
            bytes = m_goodDb.left(4096);
        } else if (fixture == "truncated-half") {
            bytes = m_goodDb.left(m_goodDb.size() / 2);
        } else if (fixture.startsWith("other-columns")) {
            QTemporaryDir other;
            {
                QSqlDatabase o = QSqlDatabase::addDatabase("QSQLITE", "other");
                o.setDatabaseName(other.filePath("x.db"));
                QVERIFY(o.open());
                QSqlQuery q(o);
                QVERIFY(q.exec("CREATE TABLE courses (title TEXT, url TEXT)"));
                QVERIFY(q.exec("INSERT INTO courses VALUES ('mine', 'http://x')"));
                QVERIFY(q.exec("CREATE TABLE metas (a, b)"));
                if (fixture == "other-columns") {
                    QVERIFY(q.exec("CREATE TABLE configs (name TEXT, value TEXT, key TEXT, val BLOB)"));
                    QVERIFY(q.exec("INSERT INTO configs (key, val) VALUES ('ver', '1')"));
                }
                o.close();
            }
            QSqlDatabase::removeDatabase("other");
            bytes = ReadAll(other.filePath("x.db"));
        } else if (fixture == "read-only-empty-folder") {
            bytes.clear();
        } else {
            bytes = m_goodDb;
        }
        if (fixture != "read-only-empty-folder") WriteAll(db, bytes);
        const QByteArray before = Hash(bytes);

        // Read-only by mount: a bind mount of the file or of the folder, read-only.
        QString mounted;
        if (fixture == "read-only-file") mounted = db;
        if (fixture.startsWith("read-only-") && fixture.endsWith("folder")) mounted = dir.path();
        if (!mounted.isEmpty()) {
            QVERIFY(Mount({"--bind", mounted, mounted}));
            QVERIFY(Mount({"-o", "remount,ro,bind", mounted}));
        }

        const bool opened = Database::Open(dir.path());
        if (outcome == DbNotice) {
            QVERIFY(!opened);
        } else {
            QVERIFY(opened);
            m_settings = std::make_unique<Settings>();
            Settings::setInstance(m_settings.get());
            {
                MainWindow win;
                QTest::qWait(50);
                auto* dialog = win.findChild<MessageDialog*>();
                if (outcome == DbDialog) {
                    QVERIFY(dialog);
                    QVERIFY(dialog->isVisible());
                    QCOMPARE(dialog->findChild<QPushButton*>()->text(), QString("Reset APP"));
                    const QString text = qobject_cast<QLabel*>(dialog->body())->text();
                    QVERIFY2(text.contains("DB "), qPrintable(text));
                } else {
                    QVERIFY(!dialog);
                    const int rows = win.findChildren<LibraryRow*>().size();
                    QCOMPARE(rows, fixture == "good" ? 1 : 0);
                }
                win.close();
            }
            Settings::setInstance(nullptr);
            m_settings.reset();
        }
        CloseDatabase();
        if (!mounted.isEmpty()) QVERIFY(QProcess::execute("umount", {mounted}) == 0);

        const QByteArray after = ReadAll(db);
        if (keptBytes) QCOMPARE(Hash(after), before);
        // Nothing but the database file (and its journal while open) is made there.
        QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        files.removeAll("vl5.db");
        QCOMPARE(files, QStringList());
        if (fixture.startsWith("other-columns")) {
            // The user's own table and row are still there; only what was missing was added.
            QString title;
            {
                QSqlDatabase o = QSqlDatabase::addDatabase("QSQLITE", "check");
                o.setDatabaseName(db);
                QVERIFY(o.open());
                QSqlQuery q(o);
                if (q.exec("SELECT title, url FROM courses") && q.next()) title = q.value(0).toString();
            }
            QSqlDatabase::removeDatabase("check");
            QCOMPARE(title, QString("mine"));
        }
    }

    // Plays of a damaged ".velo" file whose length is the item's size (or, for a
    // count, one the byte source can read on without waiting), so nothing is
    // fetched: each ends in a play error code (600 and above) or plays what is sound to
    // its end, and the file is never changed.
    void velo_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<int>("code"); // expected error code; 0: plays to its end; -1: either
        const qint64 size = QFileInfo(m_clip).size();
        const qint64 p = m_payload;
        QTest::newRow("empty file") << "cut" << qint64(0) << 602;
        QTest::newRow("cut in the magic") << "cut" << qint64(2) << 602;
        QTest::newRow("cut in the duration") << "cut" << qint64(8) << 602;
        QTest::newRow("cut in the audio record") << "cut" << qint64(20) << 602;
        QTest::newRow("cut in the index") << "cut" << p / 2 << 602;
        QTest::newRow("cut at the index's last byte") << "cut" << p - 1 << 602;
        QTest::newRow("cut at the payload's start") << "cut" << p << -1;
        QTest::newRow("cut in the first packet") << "cut" << p + 3 << -1;
        QTest::newRow("cut in the payload") << "cut" << p + (size - p) / 2 << -1;
        QTest::newRow("cut one byte short") << "cut" << size - 1 << -1;
        QTest::newRow("flipped magic") << "flip" << qint64(0) << 602;
        QTest::newRow("flipped video flag") << "flip" << qint64(5) << -1;
        QTest::newRow("flipped duration") << "flip" << qint64(6) << -1;
        QTest::newRow("flipped packet count") << "flip" << qint64(10) << -1;
        QTest::newRow("flipped config length") << "flip" << qint64(16) << -1;
        QTest::newRow("flipped index entry") << "flip" << p / 2 << -1;
        QTest::newRow("flipped index end") << "flip" << p - 1 << -1;
        QTest::newRow("flipped payload") << "flip" << p + (size - p) / 3 << -1;
        QTest::newRow("every 97th byte flipped") << "sprinkle" << qint64(97) << -1;
        QTest::newRow("every 997th byte flipped") << "sprinkle" << qint64(997) << -1;
        QTest::newRow("payload zeroed") << "zero" << p << -1;
        QTest::newRow("replaced by an MP4") << "mp4" << qint64(0) << 602;
        // A count that the item's declared size could hold but the bytes there
        // cannot (a file still being fetched): the index is read as far as it
        // is valid, never reserved by its count.
        QTest::newRow("packet count of a 4 GiB file") << "count" << p << 602;
    }
    void velo() {
        QFETCH(QString, damage);
        QFETCH(qint64, at);
        QFETCH(int, code);
        QByteArray bytes = ReadAll(m_clip);
        if (damage == "cut") {
            bytes.truncate(int(at));
        } else if (damage == "flip") {
            bytes[int(at)] = char(~bytes[int(at)]);
        } else if (damage == "sprinkle") {
            for (qint64 i = at; i < bytes.size(); i += at)
                bytes[int(i)] = char(bytes[int(i)] ^ 0x5a);
        } else if (damage == "zero") {
            bytes = bytes.left(int(at)) + QByteArray(bytes.size() - int(at), 0);
        } else if (damage == "mp4") {
            bytes = ReadAll(m_clips.filePath("replacement.mp4"));
        } else if (damage == "count") {
            // D and Na (big-endian at 6 and 10) such that 3 bytes a packet fill
            // 4 GiB; the index ends at "at" and zeros follow (an entry of size
            // 0), more than the byte source reads at once, so nothing is fetched.
            const char header[] = {'\xee', '\x6b', '\x28', '\x00', '\x53', '\x72', '\x4e', '\x00'};
            bytes.replace(6, 8, header, 8); // D = 4,000,000,000 s, Na = 1,400,000,000
            bytes = bytes.left(int(at)) + QByteArray(256 * 1024, 0);
        }
        const qint64 declared = damage == "count" ? qint64(UINT32_MAX) : qint64(bytes.size());
        m_settings = std::make_unique<Settings>();
        Settings::setInstance(m_settings.get());

        QTemporaryDir folder;
        const QByteArray id = QByteArray::fromHex("b00000000000000000000001");
        const QString path = folder.filePath(QString::fromLatin1(id.toHex()) + ".velo");
        WriteAll(path, bytes);
        CourseRow item;
        item.id = id;
        item.size[0] = declared;
        item.cdn[0] = 1;
        item.folder = folder.path();

        MediaHarness h;
        h.decoder->SetCourse(folder.path(), ".nowhere.invalid/");
        h.Play(item);
        const bool ended = QTest::qWaitFor(
            [&] {
                return h.playing.contains({-2, false}) || !h.errors.isEmpty() ||
                       h.decoder->PendingPlays() == 0;
            },
            20000);
        QVERIFY(ended);
        h.StopAndWait();
        QTest::qWait(50);

        if (code > 0) {
            QCOMPARE(h.errors.size(), 1);
            QCOMPARE(h.errors[0].code, code);
        } else if (code == 0) {
            QVERIFY(h.errors.isEmpty());
        } else {
            // Either it played what it could to its end, or it ended with a play error.
            QVERIFY2(h.errors.isEmpty() || h.errors[0].code >= 600,
                     qPrintable(QString::number(h.errors.value(0).code)));
        }
        QCOMPARE(Hash(ReadAll(path)), Hash(bytes));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    }
};

static int RunTests(int argc, char** argv) {
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    TestBadFiles test;
    return QTest::qExec(&test, argc, argv);
}
TARSILO_TEST_ENTRY(RunTests)
#include "tst_badfiles.moc"
