/*
 * Posts the check, drops the answer's body and hands the caller the wait read from one header.
 */
#include "net/ExamStartCheck.h"

#include "net/AppServer.h"
#include "net/Envelope.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <algorithm>

void ExamStartCheck::Send(QNetworkAccessManager* network, const QByteArray& lid, const QByteArray& examId,
                          QObject* context, const Reply& reply) {
    QNetworkReply* r = AppServer::PostEnvelope(network, Envelope::ExamStartCheck(lid, examId));
    AppServer::DropBody(r);
    QObject::connect(r, &QNetworkReply::finished, context, [r, reply] {
        const bool failed = !AppServer::Accepted(r);
        reply(failed, failed ? 0 : Wait(r->rawHeader(QByteArrayLiteral("x-wait"))));
        r->deleteLater();
    });
}

qint64 ExamStartCheck::Wait(const QByteArray& header) {
    bool ok = false;
    const qint64 seconds = header.trimmed().toLongLong(&ok);
    // "120" gives 120, "-5" and "abc" give 0, and "4000000000" is cut to kMaxWait, 3153600000.
    return ok && seconds > 0 ? std::min(seconds, kMaxWait) : 0;
}
