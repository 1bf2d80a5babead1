/*
 * Drives a test publisher server from two sides: course files are written straight into its folder
 * on disk, while resets, fault plans and the request log go over HTTP to a control address. Both
 * places come from environment variables. Control() carries all the HTTP traffic and blocks until
 * the answer is in, so tests can call these methods one after another.
 */
#pragma once
// Test side of the publisher server for media tests: fills the publisher
// folder, sets fault plans and reads the request log (tools/server, run by
// tools/netbox.sh).
#include "store/BrandConfig.h"

#include <QDir>

#include <algorithm>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace media_test {

// Log() fills this by position, so the order of the members must match its initialiser list.
struct LoggedRequest {
    QString label; // dl<N>
    QString scheme;
    QUrlQuery query;
    int status = 0;
    qint64 time = 0;
};

class ContentServer {
public:
    // Checks the control address only; CourseDir() depends on TARSILO_PUBLISHER_DIR as well.
    static bool Available() { return qEnvironmentVariableIsSet("TARSILO_SERVER_CONTROL"); }

    // A course folder on the server; lid and cid are 24 hex digits.
    QString lid = "0123456789abcdef01234567", cid = "89abcdef0123456789abcdef";

    // Creates the folder on each call, so Put() needs no earlier setup. Changing lid or cid moves
    // later files to another course.
    QString CourseDir() const {
        const QString d = qEnvironmentVariable("TARSILO_PUBLISHER_DIR") + "/" + lid + "/" + cid;
        QDir().mkpath(d);
        return d;
    }
    // What the course opening hands the media engine.
    QString RemoteBase() const {
        // Begins with a dot and has no scheme, so it is not a complete address by itself. The
        // access segment stands between lid and cid here, but not in the folder on disk.
        return "." + QString(BrandConfig::contentDomain) + "/" + lid + "/" + BrandConfig::accessSegment +
               "/" + cid + "/";
    }
    // An existing file of that name is replaced, not appended to.
    void Put(const QString& fileName, const QByteArray& bytes) const {
        QFile f(CourseDir() + "/" + fileName);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    static QByteArray RandomBytes(qint64 n) {
        QByteArray b(int(n), Qt::Uninitialized);
        // The fixed seed repeats the same content on every run. Whole 32-bit words are filled, so
        // pass a multiple of 4: 4096 bytes take 1024 words.
        QRandomGenerator gen(42);
        gen.fillRange(reinterpret_cast<quint32*>(b.data()), b.size() / 4);
        return b;
    }

    QByteArray Control(const QString& path, const QByteArray& body = QByteArray(), bool post = false) {
        QNetworkRequest r(QUrl(qEnvironmentVariable("TARSILO_SERVER_CONTROL") + path));
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply = post ? m_net.post(r, body) : m_net.get(r);
        // The local loop keeps events running while waiting, so an application object must exist.
        // body is used only when post is true.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        return answer;
    }
    void Reset() { Control("/reset", "{}", true); }
    void Faults(const QByteArray& json) { Control("/faults", json, true); }
    QList<LoggedRequest> Log() {
        QList<LoggedRequest> out;
        for (const QByteArray& line : Control("/log").split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            // Blank or unparsable lines give an empty object and are dropped, as are requests
            // whose label does not start with "dl".
            if (o.isEmpty() || !o.value("label").toString().startsWith("dl")) continue;
            out.append({o.value("label").toString(), o.value("scheme").toString(),
                        QUrlQuery(o.value("query").toString()),
                        o.value("status").toInt(), qint64(o.value("time").toDouble())});
        }
        // Entries with equal times keep the order in which the server logged them.
        std::stable_sort(out.begin(), out.end(),
                         [](const LoggedRequest& a, const LoggedRequest& b) { return a.time < b.time; });
        return out;
    }

private:
    QNetworkAccessManager m_net;
};

} // namespace media_test
