#pragma once
// The body of a course refresh answer (status below 300), read leniently:
//
//   {"crs": {"info": {...}, "data": [...]},   present when the description changed
//    "sec": base64, first 8 bytes the server's stamp (64-bit big-endian),
//    "lcn": {"data": {...}}}                   the library's user record
//
// Nothing here fails: a body that is not a JSON object reads as an empty one,
// and each part that is missing or of the wrong type is simply absent.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

struct RefreshAnswer {
    // "crs" with an "info" object and a "data" array. A "crs" whose parts are of
    // another type is left out, so a broken answer cannot wipe the stored course.
    bool hasCourse = false;
    QJsonObject info;
    QJsonArray data;

    // The stamp, when "sec" decodes to 8 bytes or more.
    bool hasStamp = false;
    qint64 stamp = 0;

    // "lcn"."data" when it is an object.
    bool hasUserRecord = false;
    QJsonObject userRecord;

    static RefreshAnswer Parse(const QByteArray& body);

    // What to store as the course's sync with the new description: the stamp, or
    // 0 when the answer brought none, so the next opening asks for the whole
    // description again.
    qint64 SyncToStore() const { return hasStamp ? stamp : 0; }
};
