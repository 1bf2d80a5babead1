#pragma once
#include <QFile>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

#include "model/ContentOverlap.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

class QNetworkAccessManager;
class QNetworkReply;

// What the read callback needs to know of the one who reads: implemented by
// the Decoder, called in its thread only.
class ReadHooks {
public:
    virtual ~ReadHooks() = default;
    virtual bool Stopping() = 0;
    virtual bool SeekPending() = 0;
    // Returns once the Player's queue is empty (or the Player stopped).
    virtual void WaitPlayerDrained() = 0;
    virtual void ReportLoading(double fraction, const QString& text) = 0;
};

// The media byte source: the played file, whose missing tail is fetched from
// the content server and appended while it is being read. Streaming is a
// progressive download into the permanent file.
//
// Thread contract: the object lives in its own thread (started by the
// constructor, ended by the destructor), which runs the network requests,
// both reply handlers and Abort. Open, Read, Seek, SetIndex and ClearIndex
// are called from the reading (Decoder) thread. The flags and counters below
// are single words written by one side and polled by the other; the file
// lock serialises every access to the shared file.
class Downloader : public QObject {
    Q_OBJECT
public:
    // The FFmpeg I/O buffer; the buffering wait starts when less lies ahead.
    static constexpr int ioBufferSize = 131072;
    // What the network layer may hold of an answer before this thread has written it:
    // memory stays flat however slow the disk or busy the machine.
    static constexpr qint64 readBufferSize = 256 * 1024;

    explicit Downloader(QObject* parent = nullptr);
    ~Downloader() override;

    // A 32-bit random source for the host shuffle (tests fix it).
    void SetRandom(std::function<quint32()> random) { m_random = std::move(random); }
    // Ends requests that get no answer sooner (tests); 0 keeps the rule.
    void SetTimeoutScale(double scale) { m_timeoutScale = scale; }

    // Reading thread. file is the open read-write media file (kept by the
    // caller until the download is no longer active); remotePath is the
    // remote base followed by the file name. True when reading may start now.
    bool Open(QFile* file, qint64 size, int hostMask, const QString& remotePath);
    // Reading thread: stop and wait (polling every 100 ms) until idle.
    void Finish();

    // FFmpeg I/O callbacks (opaque = ReadHooks* owner plus this, see
    // Decoder). Read returns bytes, AVERROR_EOF, AVERROR(EAGAIN), or
    // AVERROR_EXIT after recording the failure in ReadError().
    int Read(ReadHooks& hooks, uint8_t* buffer, int n);
    int64_t Seek(int64_t offset, int whence);
    qint64 ReadPosition() const { return m_readPosition; }

    // The failure that ended a read: code (0 quiet stop), detail and text.
    struct Failure {
        int code = 0, detail = 0;
        QString text;
    };
    Failure ReadError() const { return m_readError; }
    // The download's error, its detail and text (space check).
    int Error() const { return m_error; }
    Failure DownloadFailure() const;

    bool IsReady() const { return m_ready; }
    bool IsActive() const { return m_active; }
    qint64 Bytes() const { return m_bytes; }
    int Requests() const { return m_requests; }
    QString StatusText() const;

    // While the media is open: the audio index for the availability scan.
    // SetIndex runs one scan at once. Available() is -1 before any.
    void SetIndex(const AVIndexEntry* audio, int count, int durationSeconds);
    void ClearIndex();
    int Available() const { return m_available; }

Q_SIGNALS:
    // The playable time grew to seconds (emitted in either thread).
    void Downloading(int seconds);

private:
    void Request();
    void Abort();
    void OnChunk();
    void OnFinished();
    // The reply carries the asked bytes (ContentAnswer): judged once, on its first data
    // or, for an answer without a body, when it ends.
    bool Judge(QNetworkReply* reply) const;
    // The pause before the next request after a failed reply (and its late message).
    void BackOff(int networkError);
    void Over() { m_active = false; }
    void UpdateAvailability();
    void SetStatus(const QString& text);
    int Fail(int code, int detail = 0, const QString& text = QString());

    QThread m_thread;
    std::function<quint32()> m_random;
    double m_timeoutScale = 1.0;

    // -- Polled across threads (single words).
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_ready{false};
    std::atomic<int> m_error{0};
    std::atomic<qint64> m_bytes{0};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_available{-1};

    // -- Downloader thread only, set by Open before the first request.
    int m_revision = 3;
    std::vector<int> m_hosts; // usable host pairs, shuffled
    QString m_remotePath;
    qint64 m_size = 0;
    std::unique_ptr<QNetworkAccessManager> m_network; // made in this thread
    QNetworkReply* m_reply = nullptr;
    int m_replyPlace = 0;     // place in m_hosts of the pair the reply used
    int m_replyPairs = 1;     // list length when it was sent
    int m_replyHost = 0;      // host number it went to
    qint64 m_replyFrom = 0;   // the first byte it asked for
    ContentOverlap m_overlap; // what the reply must repeat of the file before it is written
    // The host whose 500 came last, when the answer before this one was a 500: one
    // server's fault is no proof that the file changed, the same from another host is.
    int m_refusedBy = -1;
    enum class Verdict { Unknown, Accepted, Rejected };
    Verdict m_verdict = Verdict::Unknown; // of the reply in flight
    // Repeats in a row that brought no byte (hand-overs, truncations): the first goes at
    // once, every later one after the back-off. Reset by Open and by every written chunk.
    int m_idle = 0;

    // -- Reading thread only.
    qint64 m_readPosition = 0;
    Failure m_readError;

    mutable QMutex m_statusLock;
    QString m_status;        // guarded by m_statusLock
    Failure m_failureDetail; // guarded by m_statusLock (detail and text of m_error)

    QMutex m_fileLock;       // every seek+read, seek+write and truncation
    QFile* m_file = nullptr; // the reader's file, guarded by m_fileLock for access

    QMutex m_indexLock;                     // the availability scan's state
    const AVIndexEntry* m_index = nullptr;  // guarded by m_indexLock
    int m_indexCount = 0, m_indexPlace = 0; // guarded by m_indexLock
    int m_duration = 0;                     // guarded by m_indexLock
};
