#include "net/VersionCheck.h"

#include "net/AppServer.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>

VersionCheck::VersionCheck(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_network(network) {}

void VersionCheck::Start() {
    QNetworkReply* reply =
        m_network->get(AppServer::Request(AppServer::Url(QStringLiteral("player/")), m_network));
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // No answer, time-out, TLS failure or an error status: nothing to tell.
        const int notice = reply->error() == QNetworkReply::NoError ? NoticeFor(reply->readAll()) : None;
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
