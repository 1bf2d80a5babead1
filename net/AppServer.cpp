#include "net/AppServer.h"

#include "store/AppGlobals.h"
#include "store/BrandConfig.h"

#include <QIODevice>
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

namespace {
// A request body that can be read once and not rewound. The network stack
// rewinds the body before it sends a request again; a body that refuses makes
// that send fail instead of going out a second time.
class OnceBody : public QIODevice {
public:
    OnceBody(const QByteArray& data, QObject* parent) : QIODevice(parent), m_data(data) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return m_data.size() - m_pos + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return m_pos >= m_data.size() && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char* out, qint64 max) override {
        const qint64 n = qMin<qint64>(max, m_data.size() - m_pos);
        if (n <= 0) return m_pos >= m_data.size() ? -1 : 0;
        memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};
} // namespace

QNetworkReply* AppServer::PostEnvelope(QNetworkAccessManager* network, const QByteArray& body) {
    QNetworkRequest request = EnvelopeRequest(network);
    // With its length known and buffering off, the stack streams the body from
    // the device and has to rewind it for a second send, which it refuses.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto* device = new OnceBody(body, nullptr);
    QNetworkReply* reply = network->post(request, device);
    device->setParent(reply);
    return reply;
}

void AppServer::DropBody(QNetworkReply* reply) {
    // The network thread stops reading from the socket while the reply holds
    // this much; each readyRead empties it. Without the bound a busy GUI
    // thread lets the network thread pile up the body in queued chunks.
    reply->setReadBufferSize(64 * 1024);
    QObject::connect(reply, &QIODevice::readyRead, reply, [reply] { reply->skip(reply->bytesAvailable()); });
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
