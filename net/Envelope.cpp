/*
 * Packs request parts into one byte string. Build does no length checks, so a part of the wrong
 * size shifts whatever follows it.
 */
#include "net/Envelope.h"

#include <QtEndian>

QByteArray Envelope::Build(quint8 kind, const QByteArray& identity, const QByteArray& lid,
                           const QByteArray& cid, const QByteArray& payload) {
    QByteArray body;
    body.reserve(2 + identity.size() + lid.size() + cid.size() + payload.size());
    body.append(char(kind));
    body.append(char(kFormat));
    body.append(identity);
    body.append(lid);
    body.append(cid);
    body.append(payload);
    return body;
}

QByteArray Envelope::CourseRefresh(const QByteArray& identity, const QByteArray& lid, const QByteArray& cid,
                                   qint64 sync) {
    return Build(Refresh, identity, lid, cid, BigEndian64(sync));
}

QByteArray Envelope::ExamStartCheck(const QByteArray& lid, const QByteArray& examId) {
    // The empty identity and course id add no bytes, so with 12-byte ids the body is 2 + 12 + 12 =
    // 26 bytes.
    return Build(StartCheck, QByteArray(), lid, QByteArray(), examId);
}

QByteArray Envelope::BigEndian64(qint64 value) {
    QByteArray bytes(8, '\0');
    qToBigEndian<qint64>(value, bytes.data());
    return bytes;
}

bool Envelope::ReadBigEndian64(const QByteArray& bytes, qint64* value) {
    // Bytes after the eighth are ignored; on false *value keeps what it held.
    if (bytes.size() < 8) return false;
    *value = qFromBigEndian<qint64>(bytes.constData());
    return true;
}
