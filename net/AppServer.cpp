#include "net/AppServer.h"

#include "store/AppGlobals.h"
#include "store/BrandConfig.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

QString AppServer::Url(const QString& path) {
    QString url = appServerUrl;
    return url.replace(QLatin1Char('?'), path + QLatin1Char('?'));
}

QString AppServer::ImageUrl(const QString& name) {
    return Url(QStringLiteral("img/") + QString::fromLatin1(QUrl::toPercentEncoding(name)));
}

QNetworkRequest AppServer::Request(const QString& url, const QNetworkAccessManager* network) {
    QNetworkRequest request{QUrl(url)};
    if (network->transferTimeout() == 0) request.setTransferTimeout(kTransferTimeoutMs);
    return request;
}

QNetworkRequest AppServer::EnvelopeRequest(const QNetworkAccessManager* network) {
    QNetworkRequest request = Request(Url(), network);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    return request;
}

int AppServer::Status(const QNetworkReply* reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool AppServer::Accepted(const QNetworkReply* reply) {
    const int status = Status(reply);
    return reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
}

QString AppServer::RemoteBase(const QByteArray& lid, const QByteArray& cid) {
    return QLatin1Char('.') + QString::fromLatin1(BrandConfig::contentDomain) + QLatin1Char('/') +
           QString::fromLatin1(lid.toHex()) + QLatin1Char('/') +
           QString::fromLatin1(BrandConfig::accessSegment) + QLatin1Char('/') +
           QString::fromLatin1(cid.toHex()) + QLatin1Char('/');
}
