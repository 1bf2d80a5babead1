#pragma once
#include <QByteArray>
#include <QString>
#include <QVector>

class QSqlError;

// The courses table: the library's courses with their storage folders and
// stored descriptions. Runs its statements on the default connection, so on
// the GUI thread only (see Database).
class CourseTable {
public:
    struct Course {
        QByteArray lid, cid; // library and course id (raw bytes)
        QString path;        // the storage folder, as stored (native separators)
        QByteArray info;     // the stored description (JSON)
    };

    // Every course, the most recently opened first. False, with the error,
    // when the query failed.
    static bool List(QVector<Course>* courses, QSqlError* error);

    enum class Added { Added, Exists, Failed };
    // A new course with an empty description ("{}"), opened now; a course
    // that is there already stays as it is (Exists). error: the driver's
    // text on Failed.
    static Added Add(const QByteArray& lid, const QByteArray& cid, const QString& path, QString* error);
    // The course's storage folder.
    static bool SetPath(const QByteArray& lid, const QByteArray& cid, const QString& path, QSqlError* error);
    static bool Remove(const QByteArray& lid, const QByteArray& cid, QSqlError* error);
    // The course's stored data (its "data" column); empty when the course is
    // not there or the query failed.
    static QByteArray Data(const QByteArray& lid, const QByteArray& cid);
    // The course's stored description (its "info" column), alike.
    static QByteArray Info(const QByteArray& lid, const QByteArray& cid);

private:
    static QByteArray Column(const char* name, const QByteArray& lid, const QByteArray& cid);
};
