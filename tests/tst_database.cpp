// The local database file: creation, version rules, the one-time import of the
// previous version's file, reset, and the settings record loaded from it.
#include "TestMain.h"
#include "platform/Platform.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Records what the store asks of the desktop instead of starting processes.
class FakePlatform : public Platform {
public:
    // Returned by DataFolder, so that calls without a folder argument end up in the test's
    // temporary folder.
    QString folder;
    // Counts restart requests, which lets a test check that exactly one was made.
    int restarts = 0;
    QString DataFolder() override { return folder; }
    void KeepAwake(bool) override {}
    void MediaState(const QString&, bool) override {}
    void Topmost(QWidget*, bool) override {}
    bool Open(const QUrl&) override { return true; }
    // The comma operator counts the call and then yields true, as if the restart had worked.
    bool Restart() override { return ++restarts, true; }
};

// The default argument is evaluated at each call, so it picks up the default connection as the
// latest Database::Open left it. A failed query returns its error as the single entry, which makes
// the failed comparison show the reason. NULL comes back as an empty string.
QStringList Column(const QString& sql, QSqlDatabase db = QSqlDatabase::database()) {
    QSqlQuery q(db);
    if (!q.exec(sql)) return {QStringLiteral("ERROR: ") + q.lastError().text()};
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// A previous-version file with the given course rows (lid, cid, info, path).
void MakeOldFile(const QString& path, const QList<QStringList>& rows) {
    {
        // The file gets a named connection of its own so that the default one stays free for the
        // store. The inner block makes the connection and query objects go away before
        // removeDatabase, which must not run while any of them is alive.
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        old.setDatabaseName(path);
        // QVERIFY leaves the function with a plain return when it fails, so this helper has to be
        // void, and a failure here ends the helper but not the calling test.
        QVERIFY(old.open());
        QSqlQuery q(old);
        QVERIFY(
            q.exec("CREATE TABLE courses (lid BLOB, cid BLOB, data BLOB, info TEXT, path TEXT, sync INTEGER, "
                   "star INTEGER, last INTEGER, PRIMARY KEY (lid, cid))"));
        for (const QStringList& r : rows) {
            // data, sync and last get values on purpose: the import test later finds them NULL,
            // which proves that they were left behind.
            q.prepare("INSERT INTO courses (lid, cid, data, info, path, sync, last) VALUES (?, ?, 'd', ?, ?, "
                      "7, 9)");
            q.addBindValue(QByteArray::fromHex(r[0].toLatin1()));
            q.addBindValue(QByteArray::fromHex(r[1].toLatin1()));
            q.addBindValue(r[2].toUtf8());
            q.addBindValue(r[3]);
            QVERIFY(q.exec());
        }
        old.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
}

void CloseDefault() {
    {
        // The false keeps Qt from opening the connection just to hand it over for closing. The
        // block ends the life of the handle before the connection is removed.
        QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
}
} // namespace

// Tests the store against real SQLite files, each in a temporary folder of its own. The store
// works on Qt's default connection, which is shared by the whole process, so it has to be closed
// between tests and also within a test that starts the database a second time. Old files are built
// through a separate connection before Open sees them.
class TestDatabase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, failed ones included, so the
    // next one starts without a leftover connection.
    void cleanup() { CloseDefault(); }

    void createsSchemaOnFirstStart() {
        QTemporaryDir dir;
        // None of these nested folders exist yet, so Open has to create the whole path.
        const QString folder = dir.filePath("a/b/Tarsilo");
        const mode_t umask = ::umask(022); // the usual one: group and others may read
        // The result is kept and checked after the umask is back, because a failing QVERIFY would
        // return at once and leave the changed umask to the tests that follow.
        const bool opened = Database::Open(folder);
        ::umask(umask);
        QVERIFY(opened);
        QVERIFY(QFile::exists(folder + "/vl5.db"));
        // The folder and the file hold the install id: the learner's alone.
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFile::permissions(folder) & others, QFileDevice::Permissions());
        QCOMPARE(QFile::permissions(folder + "/vl5.db") & others, QFileDevice::Permissions());
        // Tight permissions must still leave the owner able to write.
        QVERIFY(QFileInfo(folder + "/vl5.db").isWritable());
        // The filter drops the tables that SQLite keeps for itself.
        QCOMPARE(Column("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' "
                        "ORDER BY name"),
                 QStringList({"configs", "courses", "downloads", "metas", "uploads"}));
        QCOMPARE(Column("SELECT name FROM sqlite_master WHERE type='index' AND name='uniq'"),
                 QStringList("uniq"));
        // A new file holds a single settings row, the version, with the value 1.
        QCOMPARE(Column("SELECT val FROM configs"), QStringList("1"));
        CloseDefault();
        // A second open finds version 1 and adds nothing.
        QVERIFY(Database::Open(folder));
        QCOMPARE(Column("SELECT count(*) FROM configs"), QStringList("1"));
    }

    void uniqueQueueEntryPerVariant() {
        QTemporaryDir dir;
        QVERIFY(Database::Open(dir.path()));
        QSqlQuery q;
        auto add = [&](int low) {
            // Each call inserts the same values except low. The ids are plain 12-byte blobs.
            q.prepare("INSERT INTO downloads (lid, cid, mid, low, size, name) VALUES (?, ?, ?, ?, ?, ?)");
            for (const QVariant& v :
                 {QVariant(QByteArray(12, 1)), QVariant(QByteArray(12, 2)), QVariant(QByteArray(12, 3)),
                  QVariant(low), QVariant(10), QVariant("n")})
                q.addBindValue(v);
            return q.exec();
        };
        QVERIFY(add(0));
        // The unique index refuses the second row with equal ids and the same low, while low 1
        // counts as another entry for the same item.
        QVERIFY(!add(0));
        QVERIFY(add(1));
    }

    void importsPreviousFileOnce() {
        QTemporaryDir dir;
        const QString a = "0123456789abcdef01234567", b = "89abcdef0123456789abcdef";
        // The two ids swap places in the second row, so both rows share their values and still
        // have different keys, as the key is the pair of lid and cid.
        MakeOldFile(dir.filePath("vl.db"), {{a, b, R"({"name":"one"})", "/c/one"}, {b, a, "{}", "/c/two"}});
        // Passing a fixed time makes the name of the renamed file predictable. The single digits
        // in the month, day, hour and minute show the zero padding: 2026-03-01-09-05.
        const QDateTime when(QDate(2026, 3, 1), QTime(9, 5));
        QVERIFY(Database::Open(dir.path(), when));
        QCOMPARE(Column("SELECT path FROM courses ORDER BY path"), QStringList({"/c/one", "/c/two"}));
        // Only identity, info and path come over.
        QCOMPARE(Column("SELECT count(*) FROM courses WHERE data IS NULL AND sync IS NULL AND last IS NULL"),
                 QStringList("2"));
        // The ids must arrive as the same bytes. SQLite's hex() writes upper case, hence the
        // conversion.
        QCOMPARE(Column("SELECT hex(lid) FROM courses WHERE path='/c/one'"), QStringList(a.toUpper()));
        // After a successful import the old file is renamed, not deleted, so the next start finds
        // nothing to import.
        QVERIFY(!QFile::exists(dir.filePath("vl.db")));
        QVERIFY(QFile::exists(dir.filePath("vl4@2026-03-01-09-05.db")));
    }

    void importSkipsExistingCourses() {
        QTemporaryDir dir;
        const QString a = "0123456789abcdef01234567", b = "89abcdef0123456789abcdef";
        // This first start creates the file at version 1, and the import on the second start works
        // because that version still allows it.
        QVERIFY(Database::Open(dir.path()));
        QSqlQuery q;
        q.prepare("REPLACE INTO courses (lid, cid, info, path, last) VALUES (?, ?, ?, ?, ?)");
        q.addBindValue(QByteArray::fromHex(a.toLatin1()));
        q.addBindValue(QByteArray::fromHex(b.toLatin1()));
        q.addBindValue(QByteArray("{}"));
        q.addBindValue("/mine");
        q.addBindValue(5);
        QVERIFY(q.exec());
        CloseDefault();

        // The first old row has the same key as the course stored above and must not replace
        // "/mine". The second has a new key and is added next to it.
        MakeOldFile(dir.filePath("vl.db"), {{a, b, "{}", "/old"}, {b, a, "{}", "/new"}});
        QVERIFY(Database::Open(dir.path()));
        QCOMPARE(Column("SELECT path FROM courses ORDER BY path"), QStringList({"/mine", "/new"}));
    }

    void importRules_data() {
        QTest::addColumn<QString>("version");    // stored in vl5.db before the start, "" for a new file
        QTest::addColumn<bool>("blockName");     // the dated name is already taken
        QTest::addColumn<bool>("oldIsDatabase"); // vl.db holds a courses table
        QTest::addColumn<int>("imported");
        QTest::addColumn<bool>("oldStays");
        // A new file is treated like version 1: the old course is taken over and the old file
        // renamed.
        QTest::newRow("new file imports") << "" << false << true << 1 << false;
        QTest::newRow("version 1 imports again") << "1" << false << true << 1 << false;
        // From version 2 on the old file is left alone, neither read nor renamed.
        QTest::newRow("version 2 imports nothing") << "2" << false << true << 0 << true;
        // Text that is no number is read as 0, which is below 2, so the import runs.
        QTest::newRow("version text counts as 0") << "x" << false << true << 1 << false;
        // The course is imported although the rename fails. The old file stays and is read again
        // at the next start, which does no harm because courses already present are skipped.
        QTest::newRow("dated name taken: retried next start") << "" << true << true << 1 << true;
        // An unreadable old file must not stop the start: Open succeeds, nothing is imported and
        // the file stays where it is.
        QTest::newRow("not a database stays") << "" << false << false << 0 << true;
    }
    void importRules() {
        QFETCH(QString, version);
        QFETCH(bool, blockName);
        QFETCH(bool, oldIsDatabase);
        QFETCH(int, imported);
        QFETCH(bool, oldStays);
        QTemporaryDir dir;
        const QDateTime when(QDate(2026, 12, 31), QTime(23, 59));
        // The database has to exist before its version can be changed. Closing it afterwards makes
        // the Open below a fresh start that reads the changed version.
        if (!version.isEmpty()) {
            QVERIFY(Database::Open(dir.path()));
            QSqlQuery q;
            QVERIFY(q.exec(QString("UPDATE configs SET val='%1' WHERE key='ver'").arg(version)));
            CloseDefault();
        }
        if (oldIsDatabase) {
            MakeOldFile(dir.filePath("vl.db"),
                        {{"0123456789abcdef01234567", "0123456789abcdef01234567", "{}", "/p"}});
        } else {
            QFile f(dir.filePath("vl.db"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("this is not a database file at all, just text that fills a page");
        }
        if (blockName) {
            // This is the name that the fixed time above leads to, so the rename finds its target
            // taken.
            QFile f(dir.filePath("vl4@2026-12-31-23-59.db"));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(Database::Open(dir.path(), when));
        QCOMPARE(Column("SELECT count(*) FROM courses"), QStringList(QString::number(imported)));
        QCOMPARE(QFile::exists(dir.filePath("vl.db")), oldStays);
    }

    void unopenableFileFails() {
        QTemporaryDir dir;
        // SQLite can't open a folder as a database file, so here the failure shows up in Open
        // itself.
        QVERIFY(QDir(dir.path()).mkpath("vl5.db")); // a folder where the file should be
        QVERIFY(!Database::Open(dir.path()));
    }

    void foreignFileOpensButReadsFail() {
        // Not a database: opening succeeds lazily; the library query then fails
        // with a statement error, which the main window shows with "Reset APP".
        QTemporaryDir dir;
        QFile f(dir.filePath("vl5.db"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The bytes lack the SQLite file header, which SQLite checks when it first reads the file
        // and not when it opens it.
        f.write(QByteArray(4096, 'z'));
        f.close();
        QVERIFY(Database::Open(dir.path()));
        QSqlQuery q;
        QVERIFY(!q.exec("SELECT lid, cid, path, info FROM courses ORDER BY last DESC"));
        QVERIFY(q.lastError().type() != QSqlError::NoError);
        // Settings reads the table when it is constructed. If that fails, the fields keep their
        // defaults.
        Settings s; // defaults, no crash
        QCOMPARE(s.pcache, 2);
        QVERIFY(s.plang.isEmpty());
    }

    void resetDeletesOnlyTheDatabase() {
        QTemporaryDir dir;
        FakePlatform platform;
        platform.folder = dir.path();
        // The pointer refers to a local object, so it has to be taken back before that object goes
        // away.
        Platform::setInstance(&platform);
        // Without an argument Open asks the platform for the folder, and Reset has to find the
        // same one.
        QVERIFY(Database::Open());
        // This looks like a renamed old file, which the learner may still want, so Reset has to
        // leave it alone.
        QFile keep(dir.filePath("vl4@2025-01-01-00-00.db"));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        Database::Reset();
        // Taken back before the checks, since a failing check returns from the test at once.
        Platform::setInstance(nullptr);
        QCOMPARE(platform.restarts, 1);
        QVERIFY(!QFile::exists(dir.filePath("vl5.db")));
        QVERIFY(QFile::exists(keep.fileName()));
    }

    void settingsLoad_data() {
        // key and val are what gets stored, field is the member looked at afterwards. They differ
        // where a stored row should have no effect.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("val");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        // Values are pulled into the range 1 to 3, so 7 becomes 3 and 0 becomes 1.
        QTest::newRow("vquality 7 -> 3") << "vquality"
                                         << "7"
                                         << "vquality" << QVariant(3);
        QTest::newRow("vquality 0 -> 1") << "vquality"
                                         << "0"
                                         << "vquality" << QVariant(1);
        QTest::newRow("vquality 2") << "vquality"
                                    << "2"
                                    << "vquality" << QVariant(2);
        // The text reads as 0, which the lower limit then raises to 1.
        QTest::newRow("vquality text -> 1") << "vquality"
                                            << "high"
                                            << "vquality" << QVariant(1);
        // The range is 1 to 100, so 250 becomes 100 and -3 becomes 1.
        QTest::newRow("pcache 250 -> 100") << "pcache"
                                           << "250"
                                           << "pcache" << QVariant(100);
        QTest::newRow("pcache -3 -> 1") << "pcache"
                                        << "-3"
                                        << "pcache" << QVariant(1);
        QTest::newRow("pcache 1") << "pcache"
                                  << "1"
                                  << "pcache" << QVariant(1);
        // Any number other than 0 would count as true by this reading; text that is no number
        // reads as 0 and so gives false.
        QTest::newRow("ppause 2 -> true") << "ppause"
                                          << "2"
                                          << "ppause" << QVariant(true);
        QTest::newRow("ppause abc -> false") << "ppause"
                                             << "abc"
                                             << "ppause" << QVariant(false);
        QTest::newRow("pcont 0") << "pcont"
                                 << "0"
                                 << "pcont" << QVariant(false);
        // The whole text has to be a number. "9x" gives 0, not 9, and not the default of 5 either,
        // because the row exists and is used.
        QTest::newRow("prate unparsable -> 0") << "prate"
                                               << "9x"
                                               << "prate" << QVariant(0);
        QTest::newRow("dlfrom negative") << "dlfrom"
                                         << "-1"
                                         << "dlfrom" << QVariant(-1);
        QTest::newRow("plang text") << "plang"
                                    << "Kurdi"
                                    << "plang" << QVariant("Kurdi");
        QTest::newRow("adevice utf-8") << "adevice"
                                       << "صدا"
                                       << "adevice" << QVariant("صدا");
        // An unknown key changes nothing, so the field looked at still has its default of 50.
        QTest::newRow("foreign key ignored") << "zzz"
                                             << "9"
                                             << "pgain" << QVariant(50);
        // The version lives in the same table as the settings but is not one of them.
        QTest::newRow("ver ignored") << "ver"
                                     << "5"
                                     << "pgain" << QVariant(50);
    }
    void settingsLoad() {
        QFETCH(QString, key);
        QFETCH(QString, val);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        QTemporaryDir dir;
        QVERIFY(Database::Open(dir.path()));
        {
            // Writing and reading use separate objects, so the value has to pass through the
            // database and the loading code in the constructor.
            Settings writer;
            writer.Write(key, val.toUtf8());
        }
        Settings s;
        // The map lets a data row pick a field by its name. A new field needs an entry here before
        // a row can test it.
        const QVariantMap fields{{"vquality", s.vquality}, {"pcache", s.pcache},   {"ppause", s.ppause},
                                 {"pcont", s.pcont},       {"prate", s.prate},     {"dlfrom", s.dlfrom},
                                 {"plang", s.plang},       {"adevice", s.adevice}, {"pgain", s.pgain}};
        QCOMPARE(fields.value(field), expected);
    }

    void settingsDefaultsAndWrites() {
        QTemporaryDir dir;
        QVERIFY(Database::Open(dir.path()));
        Settings s;
        QVERIFY(s.plang.isEmpty());
        QCOMPARE(s.prate, 5);
        QCOMPARE(s.pgain, 50);
        QCOMPARE(s.dlfrom, -1);
        QCOMPARE(s.adevice, QString("Default Output Device"));
        QCOMPARE(s.asample, QString("Auto"));
        QVERIFY(s.pcont && !s.ppause && !s.vgpu);
        // SetLanguage stores the value as well, which the second Settings object confirms further
        // down.
        s.SetLanguage("Farsi");
        s.Write("pgain", 80);
        s.Write("pgain", 81); // whole-row replace
        QCOMPARE(Column("SELECT val FROM configs WHERE key='pgain'"), QStringList("81"));
        // A broken row among good ones: the good ones still load.
        QSqlQuery q;
        // The row has no key, and its value is not valid UTF-8.
        QVERIFY(q.exec("INSERT INTO configs (key, val) VALUES (NULL, x'ff00')"));
        Settings again;
        QCOMPARE(again.plang, QString("Farsi"));
        QCOMPARE(again.pgain, 81);
    }

    void settingsWithoutConfigsTable() {
        QTemporaryDir dir;
        QVERIFY(Database::Open(dir.path()));
        QSqlQuery q;
        QVERIFY(q.exec("DROP TABLE configs"));
        // Without the table the result is the same as with an unreadable file: a complete set of
        // defaults.
        Settings s;
        QCOMPARE(s.pcache, 2);
        QCOMPARE(s.vquality, 1);
        s.Write("pgain", 10); // fails quietly, field readers are unaffected
    }
};

TARSILO_TEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
