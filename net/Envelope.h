#pragma once
// The binary body of every POST to the application server:
//
//   kind (1) | format (1) = 1 | client identity (16) | library id (12) | course id (12) | payload
//
// The exam start check leaves out the client identity and the course id:
//
//   50 | 1 | library id (12) | exam id (12)
//
// Plain byte building; no network, no database.
#include <QByteArray>
#include <QtGlobal>

class Envelope {
public:
    enum Kind : quint8 { Refresh = 11, StartCheck = 50, WatchReport = 110, ExamReport = 111 };
    static constexpr quint8 kFormat = 1;
    static constexpr int kIdBytes = 12;

    // kind | 1 | identity | lid | cid | payload.
    static QByteArray Build(quint8 kind, const QByteArray& identity, const QByteArray& lid,
                            const QByteArray& cid, const QByteArray& payload);

    // A course refresh: the stored sync stamp as the 8-byte big-endian payload
    // (0 for a course never refreshed). No further authentication data follows.
    static QByteArray CourseRefresh(const QByteArray& identity, const QByteArray& lid, const QByteArray& cid,
                                    qint64 sync);

    // An exam start check: 50 | 1 | lid | exam id.
    static QByteArray ExamStartCheck(const QByteArray& lid, const QByteArray& examId);

    // The kind byte of an upload of report kind k: 109 - k (watch -1 -> 110, exam -2 -> 111).
    static quint8 UploadKind(int k) { return quint8(109 - k); }

    // 8 bytes, signed 64-bit big-endian; and back (missing bytes count as absent: false).
    static QByteArray BigEndian64(qint64 value);
    static bool ReadBigEndian64(const QByteArray& bytes, qint64* value);
};
