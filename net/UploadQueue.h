#pragma once
// Reports to the application server (watched stretches, exam results) that must
// survive a missing network and a closed program: each is stored in the uploads
// table first and deleted only when the server has taken it. A report is sent at
// once unless the program is closing; every stored report is sent again at the
// next start. Nothing is retried within a run.
//
// Lives in the GUI thread; requests go through the main window's shared
// QNetworkAccessManager. The table is touched only by this class.
#include <QByteArray>
#include <QObject>
#include <QVector>

class QNetworkAccessManager;

class UploadQueue : public QObject {
    Q_OBJECT
public:
    // Report kinds (k): the envelope's kind byte is 109 - k.
    enum Report { Watch = -1, Exam = -2 };

    explicit UploadQueue(QNetworkAccessManager* network, QObject* parent = nullptr);

    // Builds the body (envelope of kind 109 - k for the course (lid, cid) with the
    // payload), stores it and, unless storeOnly, sends it. Returns the row id, or
    // -1 when the insert failed; the report is then still sent once and its
    // success deletes nothing.
    qint64 QueueUpload(int k, const QByteArray& lid, const QByteArray& cid, const QByteArray& payload,
                       bool storeOnly);

    // Posts a stored body; on acceptance (2xx) deletes row id. A failure (no
    // answer, time-out, TLS failure, any other status) leaves the row.
    void SendUpload(qint64 id, const QByteArray& body);

    // At start: a watch record left by a run that ended without closing its
    // play (a kill, a crash) becomes a queued report first; then every stored
    // report is sent in table order.
    void SendQueued();

    // Keeps the watch report of the play in progress (the body QueueUpload
    // would build) in the configs row kWatchKey, replacing the one kept
    // before; an empty payload removes it. Queuing a watch report removes it
    // in the same transaction, so a report is never both kept and queued.
    static void KeepWatch(const QByteArray& lid, const QByteArray& cid, const QByteArray& payload);
    // The kept watch report's body; empty when there is none.
    static QByteArray KeptWatch();
    static const char* const kWatchKey; // "wrec"

    // The exam ids of the exam reports of library lid still stored (not yet
    // taken by the server), in table order. GUI thread.
    static QVector<QByteArray> QueuedExams(const QByteArray& lid);

Q_SIGNALS:
    // A send of row id ended; accepted tells whether the row was deleted.
    void Sent(qint64 id, bool accepted);

private:
    QNetworkAccessManager* m_network;
};
