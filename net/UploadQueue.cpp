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

UploadQueue::UploadQueue(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_network(network) {}

qint64 UploadQueue::QueueUpload(int k, const QByteArray& lid, const QByteArray& cid,
                                const QByteArray& payload, bool storeOnly) {
    const QByteArray body =
        Envelope::Build(Envelope::UploadKind(k), ClientIdentity::Get(), lid, cid, payload);
    qint64 id = -1;
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("INSERT INTO uploads (body) VALUES (?)"));
    q.addBindValue(body);
    if (q.exec()) {
        bool ok = false;
        id = q.lastInsertId().toLongLong(&ok);
        if (!ok) id = -1;
    }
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
        if (accepted && id >= 0) {
            QSqlQuery q(QSqlDatabase::database());
            q.prepare(QStringLiteral("DELETE FROM uploads WHERE id = ?"));
            q.addBindValue(id);
            q.exec();
        }
        Q_EMIT Sent(id, accepted);
    });
}

void UploadQueue::SendQueued() {
    QSqlQuery q(QSqlDatabase::database());
    if (!q.exec(QStringLiteral("SELECT * FROM uploads"))) return;
    const int idCol = q.record().indexOf(QStringLiteral("id"));
    const int bodyCol = q.record().indexOf(QStringLiteral("body"));
    if (idCol < 0 || bodyCol < 0) return;
    while (q.next())
        SendUpload(q.value(idCol).toLongLong(), q.value(bodyCol).toByteArray());
}
