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
    // error status) or with any answer but a 2xx one (a 3xx is no check's
    // answer: the exam must not begin on it); seconds: "x-wait" (0 when failed).
    using Reply = std::function<void(bool failed, qint64 seconds)>;

    // Sends the check; reply runs once when it ends, unless context is gone by then.
    static void Send(QNetworkAccessManager* network, const QByteArray& lid, const QByteArray& examId,
                     QObject* context, const Reply& reply);

    // The longest wait taken from a header: a century. A larger number is cut to
    // it, so that the wait's start (now less the part already waited) stays a
    // date the exam overlay can store and count down from.
    static constexpr qint64 kMaxWait = 100LL * 365 * 24 * 3600;

    // The header's decimal number of seconds; missing, unreadable or negative: 0;
    // at most kMaxWait.
    static qint64 Wait(const QByteArray& header);
};
