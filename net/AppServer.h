#pragma once
// Addresses and request helpers of the application server, shared by the course
// refresh, the upload queue, the version check and the exam start check.
//
// Every request goes through the main window's one QNetworkAccessManager, which
// carries the 60-second transfer time-out and deletes finished replies. Nothing
// here overrides TLS verification: a certificate error ends a request like any
// other network failure.
#include <QByteArray>
#include <QNetworkRequest>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

class AppServer {
public:
    // A transfer that makes no progress for this long fails.
    static constexpr int kTransferTimeoutMs = 60000;

    // appServerUrl with its "?" replaced by path + "?", so the query stays:
    // Url("player/"), Url("img/" + encoded name). Url() is appServerUrl itself.
    static QString Url(const QString& path = QString());

    // The picture's address: the name is percent-encoded as one path segment.
    static QString ImageUrl(const QString& name);

    // A GET request of url. When the manager carries no transfer time-out of its
    // own, the request gets kTransferTimeoutMs, so no request can wait forever.
    static QNetworkRequest Request(const QString& url, const QNetworkAccessManager* network);

    // A POST request of an envelope to appServerUrl ("application/octet-stream").
    static QNetworkRequest EnvelopeRequest(const QNetworkAccessManager* network);

    // Posts an envelope to appServerUrl exactly once. The network stack would
    // send a POST again by itself when the server closes the connection before
    // answering, and a server that had taken the first copy would count a
    // report twice; here such a send ends with a network error instead, and
    // the caller's own rules (a report stays queued) decide what follows.
    static QNetworkReply* PostEnvelope(QNetworkAccessManager* network, const QByteArray& body);

    // Drops the answer's body as it arrives, for requests that read only the
    // status and headers: a server's huge body is never held in memory.
    static void DropBody(QNetworkReply* reply);

    // The HTTP status of a finished reply; 0 when none came back.
    static int Status(const QNetworkReply* reply);

    // True when the reply ended without a network error and with a 2xx status:
    // only then has the server taken what was sent.
    static bool Accepted(const QNetworkReply* reply);

    // The course's path on the content servers, put after "dl<N>":
    // "." + content domain + "/" + hex(lid) + "/" + access segment + "/" + hex(cid) + "/".
    static QString RemoteBase(const QByteArray& lid, const QByteArray& cid);
};
