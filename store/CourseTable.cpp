/*
 * Reads and changes rows of the courses table, each addressed by its (lid, cid) pair. Every method
 * builds its own query on the default connection, so no state passes between calls and that
 * connection must exist first. A failure comes back as false, Added::Failed or an empty array;
 * error details are written only where the caller passed a pointer.
 */
#include "store/CourseTable.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// Appends to the vector without clearing it. Rows whose last is NULL, as Database::Import() leaves
// them, come after all dated ones, because SQLite sorts NULL lowest.
bool CourseTable::List(QVector<Course>* courses, QSqlError* error) {
    QSqlQuery q(QSqlDatabase::database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT lid, cid, path, info FROM courses ORDER BY last DESC"))) {
        if (error) *error = q.lastError();
        return false;
    }
    while (q.next())
        courses->append({q.value(0).toByteArray(), q.value(1).toByteArray(), q.value(2).toString(),
                         q.value(3).toByteArray()});
    return true;
}

CourseTable::Added CourseTable::Add(const QByteArray& lid, const QByteArray& cid, const QString& path,
                                    QString* error) {
    QSqlQuery q(QSqlDatabase::database());
    // Looked up first because REPLACE deletes a matching row, and with it the data, sync and star
    // that the statement below does not name.
    q.prepare(QStringLiteral("SELECT * FROM courses WHERE lid = ? AND cid = ?"));
    q.addBindValue(lid);
    q.addBindValue(cid);
    if (!q.exec()) {
        if (error) *error = q.lastError().text();
        return Added::Failed;
    }
    if (q.next()) return Added::Exists;
    q.finish();

    q.prepare(QStringLiteral("REPLACE INTO courses (lid, cid, info, path, last) VALUES (?, ?, ?, ?, ?)"));
    q.addBindValue(lid);
    q.addBindValue(cid);
    q.addBindValue(QByteArray("{}"));
    q.addBindValue(path);
    q.addBindValue(QDateTime::currentMSecsSinceEpoch());
    if (!q.exec()) {
        if (error) *error = q.lastError().text();
        return Added::Failed;
    }
    return Added::Added;
}

bool CourseTable::SetPath(const QByteArray& lid, const QByteArray& cid, const QString& path,
                          QSqlError* error) {
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("UPDATE courses SET path = ? WHERE lid = ? AND cid = ?"));
    q.addBindValue(path);
    q.addBindValue(lid);
    q.addBindValue(cid);
    // True means that the statement ran, even when no row matched the ids; Remove() answers alike.
    if (q.exec()) return true;
    if (error) *error = q.lastError();
    return false;
}

bool CourseTable::Remove(const QByteArray& lid, const QByteArray& cid, QSqlError* error) {
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("DELETE FROM courses WHERE lid=? AND cid=?"));
    q.addBindValue(lid);
    q.addBindValue(cid);
    if (q.exec()) return true;
    if (error) *error = q.lastError();
    return false;
}

QByteArray CourseTable::Data(const QByteArray& lid, const QByteArray& cid) {
    return Column("data", lid, cid);
}

QByteArray CourseTable::Info(const QByteArray& lid, const QByteArray& cid) {
    return Column("info", lid, cid);
}

QByteArray CourseTable::Column(const char* name, const QByteArray& lid, const QByteArray& cid) {
    // name is one of this class's own column names, never outside input.
    QSqlQuery q(QSqlDatabase::database());
    // A column name cannot be bound as a parameter, so it is spliced in, while the ids are bound.
    q.prepare(QStringLiteral("SELECT %1 FROM courses WHERE lid = ? AND cid = ?").arg(QLatin1String(name)));
    q.addBindValue(lid);
    q.addBindValue(cid);
    // A NULL value, such as data after Add(), also reaches the caller as an empty array.
    if (!q.exec() || !q.next()) return QByteArray();
    return q.value(0).toByteArray();
}
