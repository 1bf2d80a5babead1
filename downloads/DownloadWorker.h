#pragma once
#include "downloads/DownloadEntry.h"
#include "model/ContentOverlap.h"

#include <QFile>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// The download worker: fetches one queued file at a time into the course's
// storage folder, continuing from the file's current length, retrying for as
// long as it is told to run.
//
// Thread contract: lives in the page's worker thread; Begin, Fetch, Receive,
// Finish and Halt run there, reached only through queued calls. busy and
// running are the two flags shared with the GUI thread, without a lock: the
// page sets both before it queues Begin and clears running to stop; the worker
// clears busy, always before it queues its final report.
class DownloadWorker : public QObject {
    Q_OBJECT
public:
    // A transfer that makes no progress for this long fails.
    static constexpr int transferTimeoutMs = 30000;
    // The pause between retries: 150 steps of 100 ms, watching running.
    static constexpr int retrySteps = 150;
    static constexpr int retryStepMs = 100;
    // What the network layer may hold of an answer before it is written: memory stays
    // flat however slow the disk or busy the machine.
    static constexpr qint64 readBufferSize = 256 * 1024;

    explicit DownloadWorker(QObject* parent = nullptr);
    ~DownloadWorker() override;

    // Worker thread, once after the thread starts: the HTTP client and the file.
    void Setup();
    // Worker thread, before the thread ends: drops the reply, the client and the file.
    void Teardown();

    // Shorter pauses and time-outs for tests (0 keeps the rule).
    void SetTimings(int retrySteps, int transferTimeoutMs);

    void Begin(const DownloadEntryPtr& entry, const QString& urlTemplate, const QString& path, qint64 size);
    void Fetch(int revision, int server, int retry);
    void Halt();

    // -- Shared with the GUI thread (single words, no lock).
    std::atomic<bool> busy{false};
    std::atomic<bool> running{false};

Q_SIGNALS:
    // The report of Report(), queued into the page's thread.
    void Reported(const DownloadEntryPtr& entry, double fraction, int code, int arg);

private:
    void Receive();
    void Finish(int revision, int server, int retry);
    // The reply in flight carries the asked bytes (ContentAnswer); judged once, on its
    // first data or, for an answer without a body, when it ends.
    bool Judge(QNetworkReply* reply) const;
    // The failed reply's pause: steps of retryStepMs, leaving early when running is
    // cleared. True when still running after it.
    bool Pause();
    void Report(double fraction, int code, int arg);
    // Closes the file, clears busy and sends the final report.
    void End(double fraction, int code, int arg);
    double Fraction(qint64 length) const;

    // -- Worker thread only.
    int m_retrySteps = retrySteps;
    int m_timeoutMs = transferTimeoutMs;
    qint64 m_expected = 0;
    int m_outcome = -1; // -1 while a file runs; 3 after a failed write; an HTTP status
    enum class Verdict { Unknown, Accepted, Rejected };
    Verdict m_verdict = Verdict::Unknown; // of the reply in flight
    qint64 m_from = 0;                    // the first byte the reply in flight asked for
    qint64 m_have = 0;                    // what the file held when it was sent
    ContentOverlap m_overlap;             // what the reply must repeat before it is written
    // The answer before this one refused a resumed request (400): one refusal is no proof
    // that the file changed, two in a row are.
    bool m_refused = false;
    // Repeats in a row that brought no byte (hand-overs, truncations, short answers):
    // the first goes at once, every later one after the failed reply's pause.
    int m_idle = 0;
    QString m_template;
    DownloadEntryPtr m_entry;
    std::unique_ptr<QNetworkAccessManager> m_network; // made in the worker thread
    QNetworkReply* m_reply = nullptr;
    QFile m_file;
};
