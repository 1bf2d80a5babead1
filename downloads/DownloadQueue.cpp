#include "downloads/DownloadQueue.h"

#include "downloads/DownloadWorker.h"
#include "store/BrandConfig.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <limits>

namespace {
// The timer fires this long after an edge, so that the edge lies behind it.
constexpr qint64 edgeDelayMs = 1000;
// How often the window is read from the wall clock besides its edges.
constexpr int recheckMs = 60 * 1000;
constexpr unsigned long busyPollMs = 10;
// The longest stretch of local time that a clock change skips: a whole day
// (a zone that moved across the date line).
constexpr int longestGapMinutes = 26 * 60;

// Local time on date at hour (24: midnight at the end of the day). When the
// clock skips that time (a daylight-saving gap, which may begin at
// midnight), the first whole minute after it that exists.
QDateTime Edge(const QDate& date, int hour) {
    const int first = hour * 60;
    for (int m = first; m <= first + longestGapMinutes; ++m) {
        const QDate d = date.addDays(m / (24 * 60));
        const QTime t(m / 60 % 24, m % 60);
        const QDateTime at(d, t);
        // A time in a gap is invalid, or moved by the conversion.
        if (at.isValid() && at.date() == d && at.time() == t) return at;
    }
    return QDateTime(date.addDays(hour / 24), QTime(hour % 24, 0));
}

} // namespace

DownloadQueue::DownloadQueue(QObject* parent) : QObject(parent) {
    qRegisterMetaType<DownloadEntryPtr>("DownloadEntryPtr");
    m_clock = [] { return QDateTime::currentDateTime(); };

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::VeryCoarseTimer);
    connect(m_timer, &QTimer::timeout, this, &DownloadQueue::CheckWindow);
    m_recheck = new QTimer(this);
    m_recheck->setInterval(recheckMs);
    m_recheck->setTimerType(Qt::VeryCoarseTimer);
    connect(m_recheck, &QTimer::timeout, this, &DownloadQueue::CheckWindow);

    Load();

    m_worker = new DownloadWorker;
    m_worker->moveToThread(&m_thread);
    connect(m_worker, &DownloadWorker::Reported, this, &DownloadQueue::Progress, Qt::QueuedConnection);
    m_thread.start();
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker] { w->Setup(); }, Qt::QueuedConnection);
}

DownloadQueue::~DownloadQueue() {
    m_worker->running = false;
    // Runs after any Begin or request already queued; the sleep between
    // retries sees running cleared within 100 ms.
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker] { w->Teardown(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

void DownloadQueue::Load() {
    QSqlQuery q(QSqlDatabase::database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT * FROM downloads"))) return;
    while (q.next()) {
        auto entry = std::make_shared<DownloadEntry>();
        entry->id = q.value(QStringLiteral("id")).toLongLong();
        entry->lid = q.value(QStringLiteral("lid")).toByteArray();
        entry->cid = q.value(QStringLiteral("cid")).toByteArray();
        entry->mid = q.value(QStringLiteral("mid")).toByteArray();
        entry->low = q.value(QStringLiteral("low")).toInt() == 1;
        entry->size = q.value(QStringLiteral("size")).toLongLong();
        entry->name = q.value(QStringLiteral("name")).toString();
        m_entries.append(entry);
    }
}

void DownloadQueue::Drop(const DownloadEntryPtr& entry) {
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("DELETE FROM downloads WHERE id=?"));
    q.addBindValue(entry->id);
    q.exec();
    if (m_entries.removeOne(entry)) Q_EMIT EntryRemoved(entry);
}

void DownloadQueue::Add(const QByteArray& lid, const QByteArray& cid, const QByteArray& mid, bool low,
                        qint64 size, const QString& name) {
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(
        QStringLiteral("INSERT INTO downloads (lid, cid, mid, low, size, name) VALUES (?, ?, ?, ?, ?, ?)"));
    q.addBindValue(lid);
    q.addBindValue(cid);
    q.addBindValue(mid);
    q.addBindValue(low ? 1 : 0);
    q.addBindValue(size);
    q.addBindValue(name);
    if (!q.exec()) return; // queued already (the unique index) or the database refused
    auto entry = std::make_shared<DownloadEntry>();
    entry->id = q.lastInsertId().toLongLong();
    entry->lid = lid;
    entry->cid = cid;
    entry->mid = mid;
    entry->low = low;
    entry->size = size;
    entry->name = name;
    m_entries.append(entry);
    Q_EMIT EntryAdded(entry);
    Next();
}

bool DownloadQueue::Fetching(const DownloadEntryPtr& entry) const {
    return entry && entry == m_current && m_worker->busy;
}

void DownloadQueue::Remove(const DownloadEntryPtr& entry) {
    const bool fetching = Fetching(entry);
    Drop(entry);
    if (fetching) {
        // The worker's final report starts the next file.
        StopWorker(false);
        return;
    }
    Next();
}

std::optional<QString> DownloadQueue::StorageFolder(const DownloadEntryPtr& entry) const {
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("SELECT path FROM courses WHERE lid = ? AND cid = ?"));
    q.addBindValue(entry->lid);
    q.addBindValue(entry->cid);
    if (!q.exec()) return std::nullopt; // the database failed: try again later
    if (!q.next()) return QString();
    const QString path = q.value(0).toString();
    // Only a real folder: a relative or empty path would put the file in
    // whatever the working folder is.
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return QString();
    return path;
}

QString DownloadQueue::FileName(const QByteArray& mid, bool low) {
    return QString::fromLatin1(mid.toHex()) + (low ? QStringLiteral("L.velo") : QStringLiteral(".velo"));
}

QString DownloadQueue::UrlTemplate(const QByteArray& lid, const QByteArray& cid, const QString& fileName) {
    return QStringLiteral("http%1://dl%2.") + QString::fromUtf8(BrandConfig::contentDomain) + '/' +
           QString::fromLatin1(lid.toHex()) + '/' + QString::fromUtf8(BrandConfig::accessSegment) + '/' +
           QString::fromLatin1(cid.toHex()) + '/' + fileName;
}

void DownloadQueue::Next() {
    if (m_from >= 0) {
        // The window as the clock shows it now, not as the timer last left it.
        const bool was = m_inWindow;
        ReadClock();
        if (was != m_inWindow) {
            if (!m_inWindow) StopWorker(false);
            Q_EMIT StateChanged();
        }
    }
    while (true) {
        if (m_paused || !m_inWindow || m_worker->busy || m_entries.isEmpty()) return;
        DownloadEntryPtr next;
        for (const DownloadEntryPtr& e : qAsConst(m_entries)) {
            // A file that playback holds is left alone until it is closed.
            if (e->state < 1 && !m_held.contains(e->mid)) {
                next = e;
                break;
            }
        }
        if (!next) return;
        m_current = next;
        const std::optional<QString> found = StorageFolder(next);
        if (!found) return; // nothing is dropped on a failed query
        const QString folder = *found;
        if (folder.isEmpty() || next->mid.size() != 12) {
            // Its course is gone (or the row is damaged): nowhere to put the
            // file, so the entry leaves the queue and the next one is tried.
            Drop(next);
            continue;
        }
        const QString name = FileName(next->mid, next->low);
        const QString path = QDir(folder).filePath(name);
        const QString url = UrlTemplate(next->lid, next->cid, name);
        m_currentPath = QDir::cleanPath(path);
        m_worker->busy = true;
        m_worker->running = true;
        const qint64 size = next->size;
        QMetaObject::invokeMethod(
            m_worker, [w = m_worker, next, url, path, size] { w->Begin(next, url, path, size); },
            Qt::QueuedConnection);
        Q_EMIT EntryStarted(next);
        return;
    }
}

DownloadQueue::WindowCheck DownloadQueue::Check(const QDateTime& now, int from, int till) {
    const QDateTime start = Edge(now.date(), from);
    const QDateTime end = Edge(now.date(), till);
    qint64 a = now.msecsTo(start);
    const qint64 b = now.msecsTo(end);
    WindowCheck c;
    if (a < 0 && b > 0) {
        c.inside = true;
        c.timerMs = b + edgeDelayMs;
    } else {
        c.inside = false;
        if (a < 0) a = now.msecsTo(Edge(now.date().addDays(1), from));
        c.timerMs = a + edgeDelayMs;
    }
    return c;
}

void DownloadQueue::ReadClock() {
    const WindowCheck c = Check(m_clock(), m_from, m_till);
    m_inWindow = c.inside;
    // Never below the edge delay: a zero interval would spin.
    m_timer->start(int(std::clamp<qint64>(c.timerMs, edgeDelayMs, std::numeric_limits<int>::max())));
}

void DownloadQueue::CheckWindow() {
    if (m_from < 0) return;
    ReadClock();
    ApplyPaused(m_paused, QByteArray());
}

void DownloadQueue::SetWindow(int from, int till) {
    const bool off = from < 0;
    m_from = off ? -1 : std::min(from, 23);
    m_till = off ? 0 : std::clamp(till, m_from + 1, 24);
    m_inWindow = false;
    m_timer->stop();
    if (!off) {
        m_recheck->start();
        CheckWindow();
    } else {
        m_recheck->stop();
        StopWorker(false);
    }
    Q_EMIT StateChanged();
}

void DownloadQueue::SetPaused(bool paused, const QByteArray& mid) {
    // Held from before the play opens the file until the decoder reports the
    // play closed, which comes after the item is asked to stop.
    if (paused && !mid.isEmpty()) ++m_held[mid];
    ApplyPaused(paused, mid);
}

void DownloadQueue::PlayClosed(const QByteArray& mid) {
    const auto it = m_held.find(mid);
    if (it == m_held.end()) return;
    if (--it.value() > 0) return; // opened again meanwhile
    m_held.erase(it);
    Next();
}

void DownloadQueue::ApplyPaused(bool paused, const QByteArray& mid) {
    m_paused = paused;
    if (!m_paused && m_inWindow)
        Next();
    else
        StopWorker(m_current && !mid.isEmpty() && m_current->mid == mid);
    Q_EMIT StateChanged();
}

void DownloadQueue::TogglePaused() {
    ApplyPaused(!m_paused, QByteArray());
}

void DownloadQueue::StopWorker(bool wait) {
    m_worker->running = false;
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker] { w->Halt(); }, Qt::QueuedConnection);
    if (!wait) return;
    while (m_worker->busy)
        QThread::msleep(busyPollMs);
}

void DownloadQueue::ReleaseFile(const QString& path) {
    // A delete under the worker would leave it writing into an unlinked file,
    // or re-create the file with a gap at its start.
    if (m_current && m_worker->busy && QDir::cleanPath(path) == m_currentPath) StopWorker(true);
}

void DownloadQueue::ResetErrors() {
    for (const DownloadEntryPtr& e : qAsConst(m_entries))
        e->state = 0;
    m_failed = false;
    Q_EMIT ErrorsReset();
    Q_EMIT StateChanged();
    Next();
}

void DownloadQueue::Progress(const DownloadEntryPtr& entry, double fraction, int code, int arg) {
    if (!entry) return;
    if (fraction < 1) {
        entry->fraction = fraction;
        if (code != 0) {
            entry->state = code;
            entry->detail = arg;
        }
    }
    Q_EMIT EntryReported(entry, fraction, code, arg);
    if (fraction >= 1)
        Remove(entry);
    else if (code != 0)
        Next();
    if (code > 0 && !m_failed) {
        m_failed = true;
        Q_EMIT StateChanged();
    }
}
