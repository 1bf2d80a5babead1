#pragma once
#include <QByteArray>
#include <QObject>

class QNetworkReply;

// A reply's body collected as it arrives, up to a cap. The network layer holds no
// more than a small read buffer of it whatever the machine's load, and an answer
// longer than the cap is aborted: it ends like a failed one (a cut connection)
// and nothing of it is kept. Lives as the reply's child, in the reply's thread.
class BoundedBody : public QObject {
    Q_OBJECT
public:
    // What a course document (a refresh answer) and a course picture may weigh.
    static constexpr qint64 documentCap = 16 * 1024 * 1024;
    static constexpr qint64 pictureCap = 8 * 1024 * 1024;

    static BoundedBody* Attach(QNetworkReply* reply, qint64 cap);
    // The body collected so far (the whole body once the reply has finished).
    QByteArray body() const { return m_body; }
    bool tooLarge() const { return m_tooLarge; }

private:
    BoundedBody(QNetworkReply* reply, qint64 cap);
    void Take();
    // An answer that announces more than the cap is refused before its body is read;
    // one that announces less gets its room at once (no doubling while it grows).
    void Judge();

    QNetworkReply* m_reply;
    qint64 m_cap;
    QByteArray m_body;
    bool m_tooLarge = false;
};
