#include "downloads/DownloadWorker.h"
#include "model/ContentAnswer.h"
#include "store/BrandConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStorageInfo>
#include <QThread>
#include <QUrl>

namespace {
// Sent unchanged with every request.
constexpr int fileVersion = 33;
} // namespace

DownloadWorker::DownloadWorker(QObject* parent) : QObject(parent) {}

DownloadWorker::~DownloadWorker() = default;

void DownloadWorker::Setup() {
    m_network = std::make_unique<QNetworkAccessManager>();
    m_network->setAutoDeleteReplies(true);
    m_network->setTransferTimeout(m_timeoutMs);
    // A 3xx answer is a hand-over decided here, not followed by the client.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

void DownloadWorker::Teardown() {
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply = nullptr;
    }
    m_file.close();
    m_network.reset();
}

void DownloadWorker::SetTimings(int steps, int timeoutMs) {
    m_retrySteps = steps > 0 ? steps : retrySteps;
    m_timeoutMs = timeoutMs > 0 ? timeoutMs : transferTimeoutMs;
    if (m_network) m_network->setTransferTimeout(m_timeoutMs);
}

double DownloadWorker::Fraction(qint64 length) const {
    // An entry that expects no bytes is complete as it stands.
    return m_expected > 0 ? double(length) / double(m_expected) : 1.0;
}

void DownloadWorker::Report(double fraction, int code, int arg) {
    Q_EMIT Reported(m_entry, fraction, code, arg);
}

void DownloadWorker::End(double fraction, int code, int arg) {
    m_file.close();
    busy = false; // before the report: the page finds the worker idle when it arrives
    Report(fraction, code, arg);
    m_entry.reset();
}

void DownloadWorker::Begin(const DownloadEntryPtr& entry, const QString& urlTemplate, const QString& path,
                           qint64 size) {
    m_outcome = -1;
    m_idle = 0;
    m_refused = false;
    m_entry = entry;
    m_template = urlTemplate;
    m_expected = size;

    m_file.close();
    m_file.setFileName(path);
    // The course folder, removed by "Delete Files", comes back; a missing
    // parent (a drive not mounted) stays a failure.
    QDir().mkdir(QFileInfo(path).absolutePath());
    // Unbuffered: every write reaches the file at once, so its length is
    // always what has been received (a killed process loses nothing written).
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        const int error = int(m_file.error());
        End(0, 2, error);
        return;
    }
    const qint64 n = m_file.size();
    if (n >= m_expected) {
        End(1.0, 0, 0);
        return;
    }
    if (!m_file.seek(n)) {
        End(Fraction(n), 2, int(m_file.error()));
        return;
    }
    const QStorageInfo volume(QFileInfo(path).absolutePath());
    if (volume.isValid() && volume.isReady() && volume.bytesAvailable() >= 0 &&
        volume.bytesAvailable() < m_expected - n) {
        End(Fraction(n), 1, 0);
        return;
    }
    Report(Fraction(n), 0, 0);
    Fetch(3, 0, 0);
}

void DownloadWorker::Fetch(int revision, int server, int retry) {
    if (!m_network || !m_file.isOpen()) {
        End(Fraction(m_file.size()), m_outcome, int(m_file.error())); // never left busy
        return;
    }
    // A resumed request starts a little before the file's end: the answer proves where it
    // starts by repeating those bytes.
    m_have = m_file.pos();
    m_from = ContentOverlap::From(m_have);
    QByteArray held;
    if (m_have > m_from) {
        if (m_file.seek(m_from)) held = m_file.read(m_have - m_from);
        if (held.size() != m_have - m_from || !m_file.seek(m_have)) {
            End(Fraction(m_have), 2, int(m_file.error()));
            return;
        }
    }
    m_overlap.Expect(held);
    const QString query =
        QStringLiteral("?r=%1&f=%2&v=%3&bytes=%4").arg(retry).arg(revision).arg(fileVersion).arg(m_from);
    // Both places filled in one pass, so nothing in the path is taken for a place.
    const bool secure = !BrandConfig::contentPlainHttp || retry % 2;
    const QString address =
        m_template.arg(secure ? QStringLiteral("s") : QString(), QString::number(server)) + query;
    QNetworkRequest request{QUrl(address)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The body as stored, so that its announced length is the number of bytes it
    // carries (the client would otherwise ask for a compressed one).
    request.setRawHeader("Accept-Encoding", "identity");
    m_verdict = Verdict::Unknown;
    m_reply = m_network->get(request);
    m_reply->setReadBufferSize(readBufferSize);
    QNetworkReply* reply = m_reply;
    connect(reply, &QIODevice::readyRead, this, &DownloadWorker::Receive);
    connect(reply, &QNetworkReply::finished, this, [this, reply, revision, server, retry] {
        if (reply == m_reply) Finish(revision, server, retry);
    });
}

bool DownloadWorker::Judge(QNetworkReply* reply) const {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    return ContentAnswer::Acceptable(status, length.isValid() ? length.toLongLong() : -1,
                                     reply->rawHeader("Content-Encoding"), m_from, m_expected);
}

bool DownloadWorker::Pause() {
    // Halt cannot arrive while this sleeps, so running is watched instead.
    for (int i = 0; i < m_retrySteps && running; ++i)
        QThread::msleep(retryStepMs);
    return running;
}

void DownloadWorker::Receive() {
    QNetworkReply* reply = m_reply;
    if (!reply || !running || reply->error() != QNetworkReply::NoError) return;
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 300) return;
    if (m_verdict == Verdict::Unknown) m_verdict = Judge(reply) ? Verdict::Accepted : Verdict::Rejected;
    if (m_verdict == Verdict::Rejected) {
        // Not the asked bytes (a sign-in page, the whole file, another length): none
        // of it is written; Finish treats it as a failed reply.
        reply->abort();
        return;
    }
    QByteArray data = reply->readAll();
    if (data.isEmpty()) return;
    if (m_overlap.Take(data) == ContentOverlap::State::Refuted) {
        // It does not start where it was asked to: none of it is written.
        m_verdict = Verdict::Rejected;
        reply->abort();
        return;
    }
    if (data.isEmpty()) return; // all of it was the overlap
    // An answer without a length may run on past the file's end: that part is dropped.
    const qint64 room = ContentAnswer::Room(m_file.pos(), data.size(), m_expected);
    const qint64 written = room > 0 ? m_file.write(data.constData(), room) : 0;
    if (written == room) {
        if (written > 0) m_idle = 0;
        Report(Fraction(m_file.pos()), 0, 0);
        if (room < data.size()) reply->abort(); // the file is whole
    } else {
        // A short write (a full volume): the transfer is aborted and retried;
        // the bytes that did land stay, the next request continues after them.
        if (written > 0 || m_file.pos() != m_file.size()) m_file.seek(m_file.size());
        m_outcome = 3;
        reply->abort();
    }
}

void DownloadWorker::Finish(int revision, int server, int retry) {
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    const bool failed = reply->error() != QNetworkReply::NoError;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An answer without a body never reached Receive: an empty 200 is no more the
    // asked bytes than a sign-in page is.
    if (!failed && status >= 200 && status < 300 && m_verdict == Verdict::Unknown)
        m_verdict = Judge(reply) ? Verdict::Accepted : Verdict::Rejected;
    // An answer that ended before it proved where it starts is not the asked bytes.
    if (m_verdict == Verdict::Accepted && m_overlap.state() != ContentOverlap::State::Proven)
        m_verdict = Verdict::Rejected;
    const bool rejected = m_verdict == Verdict::Rejected;
    const bool refusedBefore = m_refused;
    m_refused = false;
    reply->disconnect(this);
    // deleted by the client (auto-delete)
    const qint64 p = m_file.pos();
    const bool whole = p >= m_expected;

    if (running && !whole && status >= 300 && status <= 399) {
        // Hand-over to another content server, whether or not the HTTP layer calls
        // the answer a failure. A chain of them (a portal that answers 302 to every
        // address) waits like failed replies after the first.
        if (m_idle++ == 0 || Pause()) {
            Fetch(revision, status - 300, 0);
            return;
        }
    } else if (running && !whole && failed && status == 400 && m_have > 0 && !refusedBefore) {
        // The server refuses the range once: the bytes stay, and after the pause it is
        // asked again.
        m_refused = true;
        if (Pause()) {
            Fetch(revision, server, retry + 1);
            return;
        }
    } else if (running && !whole && failed && status == 400 && m_have > 0) {
        // Refused twice in a row: the server's file is not the one these bytes came
        // from. Start it again from its first byte.
        ++m_idle;
        if (m_file.resize(0) && m_file.seek(0)) {
            Fetch(0, 0, 0);
            return;
        }
        m_outcome = 400;
    } else if (running && !whole && (rejected || (failed && (status < 300 || status == 400)))) {
        // No answer, a refused connection, the transfer time-out, an abort after a
        // failed write, an answer that is not the asked bytes, or a refusal of the
        // file's first byte: wait and try again, the scheme alternating.
        if (Pause()) {
            Fetch(revision, server, retry + 1);
            return;
        }
    } else if (running && !whole && !failed && status < 300) {
        // The asked bytes, ended short: the rest is asked for at once after bytes came,
        // after the failed reply's pause when none did.
        if (m_idle++ == 0 || Pause()) {
            Fetch(revision, server, retry + 1);
            return;
        }
    } else if (running && !whole && failed) {
        m_outcome = status;
    }
    const int error = int(m_file.error());
    End(Fraction(p), m_outcome, error);
}

void DownloadWorker::Halt() {
    if (m_reply) m_reply->abort();
}
