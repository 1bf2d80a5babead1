/*
 * Keeps reports in the uploads table until the server accepts them, and one watch report in
 * progress in a configs row. QueueUpload writes the row and then posts it; the reply's handler
 * deletes the row by its id. SendQueued does the same for rows left from before, after moving a
 * kept watch report into the table. QueuedExams reads the stored bodies back by byte offset, so it
 * depends on the layout that Envelope::Build writes.
 */
#include "net/UploadQueue.h"

#include "net/AppServer.h"
#include "net/ClientIdentity.h"
#include "net/Envelope.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

const char* const UploadQueue::kWatchKey = "wrec";

namespace {
// Removes the kept watch report; part of the caller's transaction.
bool DropKeptWatch() {
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("DELETE FROM configs WHERE key = ?"));
    q.addBindValue(QString::fromLatin1(UploadQueue::kWatchKey));
    return q.exec();
}

// Inserts a body into the uploads table; its row id, -1 when the insert failed.
qint64 Insert(const QByteArray& body) {
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("INSERT INTO uploads (body) VALUES (?)"));
    q.addBindValue(body);
    if (!q.exec()) return -1;
    bool ok = false;
    const qint64 id = q.lastInsertId().toLongLong(&ok);
    // An id that cannot be read as a number counts as a failed insert, so callers need to test
    // only for a negative id.
    return ok ? id : -1;
}
} // namespace

UploadQueue::UploadQueue(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_network(network) {}

qint64 UploadQueue::QueueUpload(int k, const QByteArray& lid, const QByteArray& cid,
                                const QByteArray& payload, bool storeOnly) {
    const QByteArray body =
        Envelope::Build(Envelope::UploadKind(k), ClientIdentity::Get(), lid, cid, payload);
    QSqlDatabase db = QSqlDatabase::database();
    // A watch report takes the place of the kept one: both in one transaction.
    const bool watch = k == Watch;
    // An exam report is a single insert and needs no transaction. If none could be started for a
    // watch report, both statements still run, each on its own.
    const bool inTransaction = watch && db.transaction();
    const qint64 id = Insert(body);
    // Dropped only once the new row is in: after a failed insert the kept report is the one copy
    // left in the database.
    if (watch && id >= 0) DropKeptWatch();
    if (inTransaction && !db.commit()) db.rollback();
    if (!storeOnly) SendUpload(id, body);
    return id;
}

void UploadQueue::SendUpload(qint64 id, const QByteArray& body) {
    QNetworkReply* reply = AppServer::PostEnvelope(m_network, body);
    AppServer::DropBody(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply, id] {
        reply->deleteLater();
        // Only a 2xx answer means the server took the report; a redirect or an
        // error status keeps the row for the next start.
        const bool accepted = AppServer::Accepted(reply);
        // A negative id means the body was never stored, so there is no row to delete.
        if (accepted && id >= 0) {
            QSqlQuery q(QSqlDatabase::database());
            q.prepare(QStringLiteral("DELETE FROM uploads WHERE id = ?"));
            q.addBindValue(id);
            q.exec();
        }
        Q_EMIT Sent(id, accepted);
    });
}

void UploadQueue::KeepWatch(const QByteArray& lid, const QByteArray& cid, const QByteArray& payload) {
    if (payload.isEmpty()) {
        DropKeptWatch();
        return;
    }
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("REPLACE INTO configs (key, val) VALUES (?, ?)"));
    q.addBindValue(QString::fromLatin1(kWatchKey));
    // The finished envelope is stored, not the bare payload, so SendQueued can insert it unchanged
    // without knowing the course.
    q.addBindValue(Envelope::Build(Envelope::UploadKind(Watch), ClientIdentity::Get(), lid, cid, payload));
    q.exec(); // a failed write keeps the record kept before: at most that much is lost
}

QByteArray UploadQueue::KeptWatch() {
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("SELECT val FROM configs WHERE key = ?"));
    q.addBindValue(QString::fromLatin1(kWatchKey));
    // A failed query and a missing row both read as empty, which SendQueued takes as nothing left
    // over.
    return q.exec() && q.next() ? q.value(0).toByteArray() : QByteArray();
}

void UploadQueue::SendQueued() {
    const QByteArray leftover = KeptWatch();
    if (!leftover.isEmpty()) {
        QSqlDatabase db = QSqlDatabase::database();
        const bool inTransaction = db.transaction();
        // The move happens before the table is read below, so the leftover goes out in this same
        // pass.
        if (Insert(leftover) >= 0) DropKeptWatch();
        if (inTransaction && !db.commit()) db.rollback();
    }
    QSqlQuery q(QSqlDatabase::database());
    if (!q.exec(QStringLiteral("SELECT * FROM uploads"))) return;
    // SELECT * fixes no column order, so the columns are found by name.
    const int idCol = q.record().indexOf(QStringLiteral("id"));
    const int bodyCol = q.record().indexOf(QStringLiteral("body"));
    if (idCol < 0 || bodyCol < 0) return;
    while (q.next())
        SendUpload(q.value(idCol).toLongLong(), q.value(bodyCol).toByteArray());
}

QVector<QByteArray> UploadQueue::QueuedExams(const QByteArray& lid) {
    // kind | format | identity | lid | cid | exam id | ...
    constexpr int kLidAt = 2 + ClientIdentity::kBytes;
    // With the 16-byte identity the library id starts at 18 and the exam id at 18 + 24 = 42, so a
    // usable body has at least 54 bytes.
    constexpr int kExamAt = kLidAt + 2 * Envelope::kIdBytes;
    QVector<QByteArray> ids;
    QSqlQuery q(QSqlDatabase::database());
    if (!q.exec(QStringLiteral("SELECT body FROM uploads ORDER BY id"))) return ids;
    while (q.next()) {
        const QByteArray body = q.value(0).toByteArray();
        // The size test must stay first: the byte reads after it rely on it. Watch reports and
        // other libraries' exams are passed over.
        if (body.size() < kExamAt + Envelope::kIdBytes || quint8(body[0]) != Envelope::ExamReport ||
            quint8(body[1]) != Envelope::kFormat || body.mid(kLidAt, Envelope::kIdBytes) != lid)
            continue;
        // An exam with two stored reports is listed twice.
        ids.append(body.mid(kExamAt, Envelope::kIdBytes));
    }
    return ids;
}
