#pragma once
// The start check of an online exam: a POST of "50 | 1 | lid | exam id" to the
// application server, whose reply header "x-wait" says how many seconds remain
// of the exam's retake wait (0: the exam may start). GUI thread only; the
// request goes through the main window's QNetworkAccessManager.
#include <QByteArray>
#include <QObject>

#include <functional>

class QNetworkAccessManager;

class ExamStartCheck {
public:
    // failed: the request ended with a network error (time-out, TLS, an HTTP
    // error status); seconds: "x-wait" (0 when failed).
    using Reply = std::function<void(bool failed, qint64 seconds)>;

    // Sends the check; reply runs once when it ends, unless context is gone by then.
    static void Send(QNetworkAccessManager* network, const QByteArray& lid, const QByteArray& examId,
                     QObject* context, const Reply& reply);

    // The header's decimal number of seconds; missing, unreadable or negative: 0.
    static qint64 Wait(const QByteArray& header);
};
