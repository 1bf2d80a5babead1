/*
 * Gathers a reply's body in memory under a byte cap. Judge checks the announced length when
 * headers arrive; Take appends each chunk and whatever is left at the finish. Whichever sees the
 * cap exceeded sets the shared flag and aborts the reply.
 */
#include "net/BoundedBody.h"

#include <QNetworkReply>

namespace {
constexpr qint64 readBufferSize = 64 * 1024;
}

BoundedBody* BoundedBody::Attach(QNetworkReply* reply, qint64 cap) {
    return new BoundedBody(reply, cap);
}

BoundedBody::BoundedBody(QNetworkReply* reply, qint64 cap) : QObject(reply), m_reply(reply), m_cap(cap) {
    reply->setReadBufferSize(readBufferSize);
    // Connected before any handler of the caller's: the body is whole when they run.
    connect(reply, &QNetworkReply::metaDataChanged, this, &BoundedBody::Judge);
    connect(reply, &QIODevice::readyRead, this, &BoundedBody::Take);
    connect(reply, &QNetworkReply::finished, this, &BoundedBody::Take);
}

void BoundedBody::Judge() {
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (m_tooLarge || !length.isValid()) return;
    const qint64 announced = length.toLongLong();
    if (announced > m_cap) {
        m_tooLarge = true;
        m_reply->abort();
    } else if (announced > m_body.size()) {
        m_body.reserve(int(announced));
    }
}

void BoundedBody::Take() {
    if (m_tooLarge) return;
    const qint64 n = m_reply->bytesAvailable();
    if (n <= 0) return;
    // A body of exactly the cap still passes. The flag goes up before abort(), which emits
    // finished and so re-enters Take; the early return there stops that call.
    if (m_body.size() + n > m_cap) {
        m_tooLarge = true;
        m_body.clear();
        m_reply->abort();
        return;
    }
    m_body += m_reply->read(n);
}
