/*
 * Picks three independent parts out of one JSON body. A has flag is set only after its part passed
 * the type checks, so a bad part leaves the others usable.
 */
#include "net/RefreshAnswer.h"

#include "net/Envelope.h"

#include <QJsonDocument>

RefreshAnswer RefreshAnswer::Parse(const QByteArray& body) {
    RefreshAnswer a;
    const QJsonObject o = QJsonDocument::fromJson(body).object();

    const QJsonValue crs = o.value(QLatin1String("crs"));
    if (crs.isObject()) {
        const QJsonValue info = crs.toObject().value(QLatin1String("info"));
        const QJsonValue data = crs.toObject().value(QLatin1String("data"));
        if (info.isObject() && data.isArray()) {
            a.hasCourse = true;
            a.info = info.toObject();
            a.data = data.toArray();
        }
    }

    const QJsonValue sec = o.value(QLatin1String("sec"));
    if (sec.isString()) {
        // Aborting on errors matters: skipping a stray character would shift the bits after it and
        // give a wrong stamp.
        const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
            sec.toString().toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (decoded) a.hasStamp = Envelope::ReadBigEndian64(decoded.decoded, &a.stamp);
    }

    // A missing "lcn" becomes an empty object here, and its "data" then fails the isObject test.
    const QJsonValue user = o.value(QLatin1String("lcn")).toObject().value(QLatin1String("data"));
    if (user.isObject()) {
        a.hasUserRecord = true;
        a.userRecord = user.toObject();
    }
    return a;
}
