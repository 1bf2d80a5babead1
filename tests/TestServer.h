#pragma once
// What window tests read from and say to the test publisher server that
// tools/netbox.sh runs beside them: the demo course's ids, the request log and
// the fault plan.
#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QString>
#include <QUrl>

namespace TestServer {

// The publisher folder's course.env (LID=..., CID=...) as a map.
inline QMap<QString, QString> CourseEnv() {
    QMap<QString, QString> env;
    QFile f(qEnvironmentVariable("TARSILO_PUBLISHER_DIR") + "/course.env");
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.contains('='))
                env.insert(QString::fromLatin1(line.left(line.indexOf('='))),
                           QString::fromLatin1(line.mid(line.indexOf('=') + 1)).trimmed());
    return env;
}

// The request log's POST bodies of the given envelope kind, in order.
inline QList<QByteArray> Posted(int kind) {
    QList<QByteArray> bodies;
    QFile f(qEnvironmentVariable("TARSILO_SERVER_LOG"));
    if (!f.open(QIODevice::ReadOnly)) return bodies;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value("method").toString() == "POST" && o.value("kind").toInt(-1) == kind)
            bodies << QByteArray::fromBase64(o.value("body").toString().toLatin1());
    }
    return bodies;
}

// Posts to the control endpoint ("/faults" with a plan, "/reset"); true on 200.
inline bool Control(const QString& path, const QByteArray& body = "{}") {
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(qEnvironmentVariable("TARSILO_SERVER_CONTROL") + path)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = nam.post(req, body);
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!reply->isFinished()) done.wait(30000);
    const bool ok = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    if (!ok) qWarning() << "control" << path << reply->errorString() << reply->readAll();
    delete reply;
    return ok;
}

} // namespace TestServer
