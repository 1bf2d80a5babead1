#include "store/Database.h"

#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

const char* const Database::kFileName = "vl5.db";
const char* const Database::kPreviousName = "vl.db";

namespace {
const char* kImportConnection = "vl4";

const char* const kCreate[] = {
    "CREATE TABLE courses (lid BLOB, cid BLOB, data BLOB, info TEXT, path TEXT, sync INTEGER, star INTEGER, "
    "last INTEGER, PRIMARY KEY (lid, cid))",
    "CREATE TABLE downloads (id INTEGER PRIMARY KEY AUTOINCREMENT, lid BLOB, cid BLOB, mid BLOB, low "
    "INTEGER, "
    "size INTEGER, name TEXT)",
    "CREATE UNIQUE INDEX uniq ON downloads (lid, cid, mid, low)",
    "CREATE TABLE uploads (id INTEGER PRIMARY KEY AUTOINCREMENT, body BLOB)",
    "CREATE TABLE metas (id BLOB, key INTEGER, num INTEGER, buf BLOB, PRIMARY KEY (id, key))",
    "CREATE TABLE configs (key TEXT PRIMARY KEY, val BLOB)",
    "INSERT INTO configs (key, val) VALUES ('ver', '1')",
};

// The stored schema version; 0 when there is none or it is not a number.
int Version() {
    QSqlQuery q(QSqlDatabase::database());
    if (!q.exec(QStringLiteral("SELECT val FROM configs WHERE key='ver'")) || !q.next()) return 0;
    bool ok = false;
    const int v = q.value(0).toByteArray().trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}
} // namespace

QString Database::ImportedName(const QDateTime& now) {
    return QStringLiteral("vl4@") + now.toString(QStringLiteral("yyyy-MM-dd-HH-mm")) + QStringLiteral(".db");
}

bool Database::Open() {
    const QString folder = Platform::instance()->DataFolder();
    if (folder.isEmpty()) return false;
    return Open(folder);
}

bool Database::Open(const QString& folder, const QDateTime& now) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) return false;
    QSqlDatabase db = QSqlDatabase::contains(QSqlDatabase::defaultConnection)
                          ? QSqlDatabase::database(QSqlDatabase::defaultConnection, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    if (!QDir().mkpath(folder)) return false;
    // The folder and the file hold the install id, the only credential of the
    // learner's requests: they are the learner's alone, whatever the umask says
    // (SQLite gives its journal the file's mode).
    // What the owner may do stays as it is (a folder or file made read-only is refused
    // below).
    QFile::setPermissions(folder, Platform::OwnerOnly(QFile::permissions(folder)));
    const QString path = QDir(folder).filePath(QString::fromLatin1(kFileName));
    if (!QFileInfo::exists(path)) {
        QFile empty(path); // an empty file is an empty database
        if (empty.open(QIODevice::WriteOnly))
            empty.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QFile::setPermissions(path, Platform::OwnerOnly(QFile::permissions(path)));
    // A file that can only be read (or a folder where SQLite cannot write its journal)
    // would open and then drop every position, report and setting without a word: it
    // counts as a database that cannot be opened.
    const QFileInfo file(QDir(folder).filePath(QString::fromLatin1(kFileName)));
    if ((file.exists() && !file.isWritable()) || !QFileInfo(folder).isWritable()) return false;
    db.setDatabaseName(QDir(folder).filePath(QString::fromLatin1(kFileName)));
    if (!db.open()) return false;

    const int version = Version();
    if (version == 0)
        Create();
    else if (version != 1)
        return true;
    Import(folder, now);
    return true;
}

void Database::Create() {
    // On a file whose tables exist the CREATE statements fail; what is missing
    // (at least the version row) is still added.
    for (const char* sql : kCreate) {
        QSqlQuery q(QSqlDatabase::database());
        q.exec(QString::fromLatin1(sql));
    }
}

void Database::Import(const QString& folder, const QDateTime& now) {
    const QString oldPath = QDir(folder).filePath(QString::fromLatin1(kPreviousName));
    if (!QFileInfo(oldPath).isFile()) return;
    bool read = false;
    {
        QSqlDatabase old =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QString::fromLatin1(kImportConnection));
        old.setDatabaseName(oldPath);
        old.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (old.open()) {
            QSqlQuery rows(old);
            // A file that is not a database, or has no courses table, is left
            // in place untouched: renaming it would hide the user's old library.
            read = rows.exec(QStringLiteral("SELECT * FROM courses"));
            if (read) {
                const QSqlRecord r = rows.record();
                const int lid = r.indexOf(QStringLiteral("lid")), cid = r.indexOf(QStringLiteral("cid"));
                const int info = r.indexOf(QStringLiteral("info")), path = r.indexOf(QStringLiteral("path"));
                QSqlQuery insert(QSqlDatabase::database());
                while (rows.next()) {
                    insert.prepare(
                        QStringLiteral("INSERT INTO courses (lid, cid, info, path) VALUES (?, ?, ?, ?)"));
                    insert.addBindValue(rows.value(lid).toByteArray());
                    insert.addBindValue(rows.value(cid).toByteArray());
                    insert.addBindValue(rows.value(info).toByteArray());
                    insert.addBindValue(rows.value(path).toString());
                    insert.exec(); // an identity that already exists fails and is skipped
                }
            }
            rows.finish();
        }
        old.close();
    }
    QSqlDatabase::removeDatabase(QString::fromLatin1(kImportConnection));
    if (read) QFile::rename(oldPath, QDir(folder).filePath(ImportedName(now)));
}

QString Database::Folder() {
    return QFileInfo(QSqlDatabase::database(QSqlDatabase::defaultConnection, false).databaseName())
        .absolutePath();
}

void Database::Close() {
    QSqlDatabase::database(QSqlDatabase::defaultConnection, false).close();
}

void Database::Reset() {
    const QString folder = Folder();
    Close();
    QFile::remove(QDir(folder).filePath(QString::fromLatin1(kFileName)));
    Platform::instance()->Restart();
    QCoreApplication::quit();
}
