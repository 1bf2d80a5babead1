#include "media/Downloader.h"
#include "model/ContentAnswer.h"
#include "store/BrandConfig.h"
#include "store/Settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <QUrl>

#include <algorithm>

namespace {
constexpr qint64 MiB = 1024 * 1024;
// Sent unchanged with every content request.
constexpr int fileVersion = 33;
// Waits poll at 50 ms; retry pauses and the stop at 100 ms.
constexpr unsigned long pollMs = 50;
constexpr unsigned long pauseStepMs = 100;

QString hostUrl(int host) {
    return QLatin1String(BrandConfig::contentPlainHttp ? "http://dl" : "https://dl") + QString::number(host);
}

int cacheMegabytes() {
    const Settings* s = Settings::instance();
    return s ? std::clamp(s->pcache, 1, 100) : 2;
}
} // namespace

Downloader::Downloader(QObject* parent)
    : QObject(parent), m_random([] { return QRandomGenerator::global()->generate(); }) {
    m_thread.setObjectName("Downloader");
    m_thread.start(); // at the priority it inherits
    moveToThread(&m_thread);
}

Downloader::~Downloader() {
    m_abort = true;
    // The network objects belong to the thread; they go before it ends.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_reply) {
                m_reply->disconnect(this);
                m_reply->abort();
                delete m_reply;
                m_reply = nullptr;
            }
            m_network.reset();
            m_active = false;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QString Downloader::StatusText() const {
    QMutexLocker l(&m_statusLock);
    return m_status;
}

void Downloader::SetStatus(const QString& text) {
    QMutexLocker l(&m_statusLock);
    m_status = text;
}

Downloader::Failure Downloader::DownloadFailure() const {
    QMutexLocker l(&m_statusLock);
    Failure f = m_failureDetail;
    f.code = m_error;
    return f;
}

bool Downloader::Open(QFile* file, qint64 size, int hostMask, const QString& remotePath) {
    m_error = 0;
    m_requests = 0;
    m_abort = false;
    m_ready = false;
    m_revision = 3;
    m_idle = 0; // the Downloader's thread is idle until the request below
    m_refusedBy = -1;
    {
        QMutexLocker l(&m_statusLock);
        m_status.clear();
        m_failureDetail = Failure();
    }
    m_readError = Failure();
    m_readPosition = 0;
    {
        QMutexLocker l(&m_fileLock);
        m_file = file;
        m_bytes = file->size();
    }
    m_size = size;
    if (m_bytes >= size) {
        m_ready = true;
        return true;
    }

    const QStorageInfo volume(QFileInfo(*file).absolutePath());
    const qint64 missing = size - m_bytes;
    if (volume.isValid() && volume.bytesAvailable() < missing) {
        QMutexLocker l(&m_statusLock);
        m_failureDetail.detail = int((missing - volume.bytesAvailable()) / MiB);
        m_failureDetail.text = volume.displayName() + QChar(0x200E);
        m_error = 14;
        return false;
    }

    // Bit i of the mask names the host pair dl(2i), dl(2i+1).
    const int mask = std::max(hostMask, 1);
    m_hosts.clear();
    for (int i = 0; i < 10; ++i)
        if (mask & (1 << i)) m_hosts.push_back(i);
    if (m_hosts.empty()) m_hosts.push_back(0); // a mask with none of the ten bits names no pair
    for (int n = int(m_hosts.size()) - 1; n >= 1; --n) {
        const int j = int((quint64(n) + 1) * m_random() >> 32);
        std::swap(m_hosts[size_t(n)], m_hosts[size_t(j)]);
    }
    m_remotePath = remotePath;
    m_active = true;
    QMetaObject::invokeMethod(this, &Downloader::Request, Qt::QueuedConnection);
    const bool ready = m_bytes > 0;
    m_ready = ready;
    return ready;
}

void Downloader::Finish() {
    m_abort = true;
    QMetaObject::invokeMethod(this, &Downloader::Abort, Qt::QueuedConnection);
    while (m_active)
        QThread::msleep(pauseStepMs);
    ClearIndex();
    QMutexLocker l(&m_fileLock);
    m_file = nullptr;
}

void Downloader::Abort() {
    if (m_reply) m_reply->abort();
}

void Downloader::Request() {
    if (m_abort) {
        Over();
        return;
    }
    if (m_hosts.empty()) {
        m_error = 580;
        Over();
        return;
    }
    if (m_error) {
        Over();
        return;
    }
    m_active = true;
    if (!m_network) m_network = std::make_unique<QNetworkAccessManager>();

    const int k = m_requests;
    const int pairs = int(m_hosts.size());
    // First round: the even host of every pair, next round the odd ones.
    const int place = k % pairs;
    const int host = m_hosts[size_t(place)] * 2 + (k / pairs) % 2;
    // A resumed request starts a little before the file's end: the answer proves where it
    // starts by repeating those bytes.
    const qint64 have = m_bytes;
    const qint64 from = ContentOverlap::From(have);
    {
        QMutexLocker l(&m_fileLock);
        QByteArray held;
        if (have > from) {
            if (m_file && m_file->seek(from)) held = m_file->read(have - from);
            if (held.size() != have - from) {
                QMutexLocker s(&m_statusLock);
                m_failureDetail.detail = m_file ? int(m_file->error()) : 0;
                m_error = 12;
            }
        }
        m_overlap.Expect(held);
    }
    if (m_error) {
        Over();
        return;
    }
    const QString url = hostUrl(host) + m_remotePath +
                        QString("?bytes=%1&r=%2&f=%3&v=%4").arg(from).arg(k).arg(m_revision).arg(fileVersion);
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // 1 s for every host of every pair once, one more second for each further
    // round over all hosts, at most 20 s.
    const int timeout = std::min((k / (2 * pairs) + 1) * 1000, 20000);
    request.setTransferTimeout(std::max(1, int(timeout * m_timeoutScale)));
    // The body as stored, so that its announced length is the number of bytes it
    // carries (the client would otherwise ask for a compressed one).
    request.setRawHeader("Accept-Encoding", "identity");
    m_verdict = Verdict::Unknown;
    m_replyFrom = from;
    m_replyPlace = place;
    m_replyPairs = pairs;
    m_replyHost = host;
    ++m_requests;
    m_reply = m_network->get(request);
    m_reply->setReadBufferSize(readBufferSize);
    connect(m_reply, &QNetworkReply::readyRead, this, &Downloader::OnChunk);
    connect(m_reply, &QNetworkReply::finished, this, &Downloader::OnFinished);
}

bool Downloader::Judge(QNetworkReply* reply) const {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    return ContentAnswer::Acceptable(status, length.isValid() ? length.toLongLong() : -1,
                                     reply->rawHeader("Content-Encoding"), m_replyFrom, m_size);
}

void Downloader::OnChunk() {
    QNetworkReply* reply = m_reply;
    if (!reply) return;
    if (m_abort) {
        reply->abort();
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status > 299) return; // the finished handler decides
    if (m_verdict == Verdict::Unknown) m_verdict = Judge(reply) ? Verdict::Accepted : Verdict::Rejected;
    if (m_verdict == Verdict::Rejected) {
        // Not the asked bytes (a sign-in page, the whole file, another length): none of
        // it is written, and the finished handler backs off and asks again.
        reply->abort();
        return;
    }
    SetStatus(QString());
    QByteArray data = reply->readAll();
    if (data.isEmpty()) return;
    if (m_overlap.Take(data) == ContentOverlap::State::Refuted) {
        // It does not start where it was asked to: none of it is written.
        m_verdict = Verdict::Rejected;
        reply->abort();
        return;
    }
    if (data.isEmpty()) return; // all of it was the overlap
    qint64 room;
    {
        QMutexLocker l(&m_fileLock);
        // An answer without a length may run on past the file's end: that part is dropped.
        room = ContentAnswer::Room(m_bytes, data.size(), m_size);
        if (!m_file || !m_file->seek(m_bytes) || m_file->write(data.constData(), room) != room) {
            m_abort = true;
            {
                QMutexLocker s(&m_statusLock);
                m_failureDetail.detail = m_file ? int(m_file->error()) : 0;
            }
            m_error = 13;
            l.unlock();
            reply->abort();
            return;
        }
        m_file->flush();
        m_bytes += room;
    }
    if (room > 0) m_idle = 0;
    m_ready = true;
    UpdateAvailability();
    if (room < data.size()) reply->abort(); // the file is whole
}

void Downloader::BackOff(int networkError) {
    // R counts the rounds over both hosts of every pair (requests already counts the
    // request that failed): 0.2 s at first, 2.0 s from the sixth round on.
    const int rounds = m_requests / (2 * std::max(1, m_replyPairs));
    const int n = std::min(rounds, 9) * 2 + 2;
    if (n > 10)
        SetStatus(QCoreApplication::translate("Downloader", "Error %1 while downloading from %2")
                      .arg(networkError)
                      .arg(hostUrl(m_replyHost)));
    for (int i = 0; i < n && !m_abort; ++i)
        QThread::msleep(pauseStepMs);
}

void Downloader::OnFinished() {
    QNetworkReply* reply = m_reply;
    if (!reply || sender() != reply) return;
    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An answer without a body never reached the chunk handler: an empty 200 is no more
    // the asked bytes than a sign-in page is.
    if (error == QNetworkReply::NoError && status >= 200 && status < 300 && m_verdict == Verdict::Unknown)
        m_verdict = Judge(reply) ? Verdict::Accepted : Verdict::Rejected;
    // An answer that ended before it proved where it starts is not the asked bytes.
    if (m_verdict == Verdict::Accepted && m_overlap.state() != ContentOverlap::State::Proven)
        m_verdict = Verdict::Rejected;
    reply->deleteLater();
    m_reply = nullptr;
    const int refusedBefore = m_refusedBy;
    m_refusedBy = -1;

    // The download is over when stopped or when the file is whole. Any other ending
    // (a 2xx that broke off, a rejected answer) is a broken transfer.
    if (m_abort || m_bytes >= m_size) {
        Over();
        return;
    }
    if (status >= 300 && status <= 399) {
        // The file is not on this pair: never ask it again. A chain of hand-overs backs
        // off after the first.
        if (m_replyPlace < int(m_hosts.size())) m_hosts.erase(m_hosts.begin() + m_replyPlace);
        if (m_idle++ > 0) BackOff(int(error));
        Request();
        return;
    }
    if (status == 500 && (refusedBefore < 0 || refusedBefore == m_replyHost)) {
        // One host's fault: the bytes stay, and the next host is asked.
        m_refusedBy = m_replyHost;
        if (m_idle++ > 0) BackOff(int(error));
        Request();
        return;
    }
    if (status == 500) {
        // Two hosts in a row say the server's copy changed: what we hold is discarded.
        m_revision = 3;
        bool truncated;
        {
            QMutexLocker l(&m_fileLock);
            m_bytes = 0;
            truncated = m_file && m_file->resize(0);
            if (!truncated) {
                QMutexLocker s(&m_statusLock);
                m_failureDetail.detail = m_file ? int(m_file->error()) : 0;
            }
        }
        if (truncated) {
            // A 500 on every request starts again at once only the first time.
            if (m_idle++ > 0) BackOff(int(error));
            Request();
            return;
        }
        m_error = 13;
    } else if (status < 500) {
        // Network errors, 4xx, and 2xx answers that were not the asked bytes or broke
        // off: back off and retry, without limit.
        BackOff(int(error));
        Request();
        return;
    } else {
        m_error = status;
    }
    if (m_error) Over();
}

void Downloader::SetIndex(const AVIndexEntry* audio, int count, int durationSeconds) {
    {
        QMutexLocker l(&m_indexLock);
        m_index = audio;
        m_indexCount = count;
        m_indexPlace = 0;
        m_duration = durationSeconds;
        m_available = -1;
    }
    UpdateAvailability();
}

void Downloader::ClearIndex() {
    QMutexLocker l(&m_indexLock);
    m_index = nullptr;
    m_indexCount = 0;
}

void Downloader::UpdateAvailability() {
    int seconds;
    {
        QMutexLocker l(&m_indexLock);
        if (!m_index) return; // only while the media is open
        const qint64 bytes = m_bytes;
        seconds = m_duration;
        if (bytes < m_size) {
            for (int i = m_indexPlace; i < m_indexCount; ++i)
                if (m_index[i].pos >= bytes) {
                    const int before = std::max(i - 1, 0);
                    seconds = int(m_index[before].timestamp / 1000000);
                    m_indexPlace = before;
                    break;
                }
        }
        if (seconds <= m_available) return;
        m_available = seconds;
    }
    Q_EMIT Downloading(seconds);
}

int Downloader::Fail(int code, int detail, const QString& text) {
    m_readError = Failure{code, detail, text};
    return AVERROR_EXIT;
}

int Downloader::Read(ReadHooks& hooks, uint8_t* buffer, int n) {
    if (hooks.Stopping()) return Fail(0);
    // Near the end of what has arrived (and the file is not complete yet):
    // let playback run out, then buffer pcache MiB before going on.
    if (m_bytes - m_readPosition < ioBufferSize && m_bytes < m_size) {
        hooks.WaitPlayerDrained();
        const qint64 d = m_bytes;
        const qint64 want =
            std::min(m_size - d, cacheMegabytes() * MiB + std::max<qint64>(0, m_readPosition - d));
        while (true) {
            if (hooks.Stopping()) return Fail(0);
            if (hooks.SeekPending() || m_bytes - d >= want) break;
            if (const int e = m_error) {
                const Failure f = DownloadFailure();
                return Fail(e, f.detail, f.text);
            }
            hooks.ReportLoading(want > 0 ? double(m_bytes - d) / double(want) : 1.0, StatusText());
            QThread::msleep(pollMs);
        }
        hooks.ReportLoading(1.0, QString());
        if (hooks.SeekPending()) return AVERROR(EAGAIN);
    }

    qint64 count;
    {
        QMutexLocker l(&m_fileLock);
        if (!m_file || !m_file->seek(m_readPosition)) return Fail(12, m_file ? int(m_file->error()) : 0);
        count = m_file->read(reinterpret_cast<char*>(buffer), n);
        if (count < 0) return Fail(12, int(m_file->error()));
    }
    m_readPosition += count;
    return count == 0 ? AVERROR_EOF : int(count);
}

int64_t Downloader::Seek(int64_t offset, int whence) {
    if (whence & AVSEEK_SIZE) return m_size;
    m_readPosition = offset; // every whence counts from the start
    return 0;
}
