#pragma once
// The user record of each library (the server's "lcn"."data": the list "exams"
// of passed exams), kept in the configs table under "u" + the library id as 24
// lower-case hexadecimal digits, as compact JSON. The course refresh replaces it;
// the exam overlay appends a passed exam and stores it again. GUI thread only.
#include <QByteArray>
#include <QJsonObject>
#include <QString>

class UserRecords {
public:
    // "u" + hex(lid).
    static QString Key(const QByteArray& lid);
    // The stored record; an empty object when there is none or it does not parse.
    static QJsonObject Load(const QByteArray& lid);
    static void Store(const QByteArray& lid, const QJsonObject& record);
};
