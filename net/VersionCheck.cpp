#include "net/VersionCheck.h"

#include "net/AppServer.h"
#include "net/BoundedBody.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {
constexpr qint64 versionCap = 4096;
}

VersionCheck::VersionCheck(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_network(network) {}

void VersionCheck::Start() {
    QNetworkReply* reply =
        m_network->get(AppServer::Request(AppServer::Url(QStringLiteral("player/")), m_network));
    // The answer is two short numbers: a longer one is no answer.
    const BoundedBody* body = BoundedBody::Attach(reply, versionCap);
    connect(reply, &QNetworkReply::finished, this, [this, reply, body] {
        reply->deleteLater();
        // No answer, time-out, TLS failure or an error status: nothing to tell.
        const int notice = reply->error() == QNetworkReply::NoError ? NoticeFor(body->body()) : None;
        Q_EMIT Checked(notice);
    });
}

int VersionCheck::NoticeFor(const QByteArray& body) {
    const QList<QByteArray> parts = body.split('-');
    if (parts.size() != 2) return None;
    const int lowest = parts[0].trimmed().toInt();
    const int latest = parts[1].trimmed().toInt();
    if (latest <= kVersion) return None;
    return lowest > kVersion ? Unsupported : NewVersion;
}
