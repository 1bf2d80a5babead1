#pragma once
#include "downloads/DownloadEntry.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QThread>

#include <functional>
#include <optional>

class DownloadWorker;
class QTimer;

// The download queue: the queued files (the downloads table), the night
// window with its timer, the pause state, and the hand-over of one file at a
// time to the DownloadWorker, which runs in a thread of its own. The main
// window and playback hold it; the downloads page shows it and passes the
// user's actions on.
//
// Lives in the GUI thread; so do the entries, every database statement and
// Progress. The worker is reached only by queued calls, except for its two
// flags busy and running (see DownloadWorker).
class DownloadQueue : public QObject {
    Q_OBJECT
public:
    // Loads the stored entries and starts the worker. Downloads are off until
    // SetWindow gives a window.
    explicit DownloadQueue(QObject* parent = nullptr);
    ~DownloadQueue() override;

    // Queues a file; nothing happens when it is queued already.
    void Add(const QByteArray& lid, const QByteArray& cid, const QByteArray& mid, bool low, qint64 size,
             const QString& name);
    // Takes the entry out of the queue; its file stays on disk.
    void Remove(const DownloadEntryPtr& entry);
    // Starts the next eligible file when nothing stops it.
    void Next();
    // The night window in whole hours, till in from+1..24; from = -1: off.
    void SetWindow(int from, int till);
    // Is now inside the window? Reads the wall clock and arms the timer one
    // second past the next edge. Also runs once a minute while downloads are
    // on, and Next reads the clock at each pick: the edge timer counts
    // elapsed time, which stops while the machine sleeps and knows nothing of
    // a clock or time-zone change.
    void CheckWindow();
    // paused: the user or playback holds the queue. mid names a media file
    // that must be released before this returns (empty: none): when the
    // worker holds it, this waits (polling every 10 ms) until it has closed it.
    // With paused set, playback holds mid from then on until PlayClosed(mid):
    // resuming the queue does not let the worker take it earlier.
    // The main window calls (true, item id) before a play and (false, empty)
    // when the playing item is asked to stop.
    void SetPaused(bool paused, const QByteArray& mid);
    // The user's Pause/Download button: pauses a running queue, resumes a paused one.
    void TogglePaused();
    // Playback has ended a play of item mid and closed its file: one hold of
    // SetPaused(true, mid) ends, and the item may be fetched once none is left.
    void PlayClosed(const QByteArray& mid);
    // Called before a media file is deleted: when the worker is writing the
    // file at path, it stops, and this waits (polling every 10 ms) until it
    // has closed the file. The entry stays queued; the worker's stop report
    // starts it again, from the file's length then (0 once it is deleted).
    void ReleaseFile(const QString& path);
    // Every failed entry waits again; the offer to reset ends.
    void ResetErrors();
    // The worker's report (GUI thread, queued).
    void Progress(const DownloadEntryPtr& entry, double fraction, int code, int arg);

    // Window arithmetic: for the local time now and the window (from, till),
    // whether now lies inside, and the milliseconds until the timer fires
    // (one second past the next edge). An edge in an hour that the clock
    // skips (a daylight-saving gap) moves to the first valid time after it.
    struct WindowCheck {
        bool inside = false;
        qint64 timerMs = 0;
    };
    static WindowCheck Check(const QDateTime& now, int from, int till);

    // The clock of the night window (tests set their own).
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // The name of an item's file (as playback names it) and its address with
    // two places: %1 the scheme suffix, %2 the content-server number.
    static QString FileName(const QByteArray& mid, bool low);
    static QString UrlTemplate(const QByteArray& lid, const QByteArray& cid, const QString& fileName);

    QList<DownloadEntryPtr> entries() const { return m_entries; }
    DownloadEntryPtr current() const { return m_current; }
    bool windowOn() const { return m_from >= 0; }
    bool paused() const { return m_paused; }
    bool inWindow() const { return m_inWindow; }
    // The worker is fetching entry.
    bool Fetching(const DownloadEntryPtr& entry) const;
    // An entry has failed since the last ResetErrors.
    bool hasFailed() const { return m_failed; }
    QTimer* timer() const { return m_timer; }
    QTimer* recheckTimer() const { return m_recheck; }
    DownloadWorker* worker() const { return m_worker; }

Q_SIGNALS:
    // The entry joined the end of the list.
    void EntryAdded(const DownloadEntryPtr& entry);
    // The entry left the list (done, removed, or its course is gone).
    void EntryRemoved(const DownloadEntryPtr& entry);
    // The worker was handed the entry.
    void EntryStarted(const DownloadEntryPtr& entry);
    // The worker's report, after the entry's state took its code (code 0:
    // progress only) and before a finished entry leaves the list.
    void EntryReported(const DownloadEntryPtr& entry, double fraction, int code, int arg);
    // Every entry's state went back to waiting.
    void ErrorsReset();
    // windowOn, inWindow, paused or hasFailed may have changed.
    void StateChanged();

private:
    void Load();
    // Takes the entry out of the table and the list.
    void Drop(const DownloadEntryPtr& entry);
    // Clears running and queues Halt; with wait, polls busy every 10 ms.
    void StopWorker(bool wait);
    void ApplyPaused(bool paused, const QByteArray& mid);
    // Sets inWindow from the clock and arms the edge timer.
    void ReadClock();
    // The storage folder of the entry's course; empty when the course is gone
    // (or its folder is not an absolute path), none when the query failed.
    std::optional<QString> StorageFolder(const DownloadEntryPtr& entry) const;

    int m_from = -1;
    int m_till = 0;
    bool m_inWindow = false;
    bool m_paused = false;
    bool m_failed = false;
    // Items whose file playback holds, with the number of plays not yet
    // closed: never fetched meanwhile.
    QHash<QByteArray, int> m_held;
    DownloadEntryPtr m_current;
    QString m_currentPath; // the file m_current is written to (cleaned path)
    QList<DownloadEntryPtr> m_entries;
    std::function<QDateTime()> m_clock;

    QTimer* m_timer;   // single shot, one second past the next edge
    QTimer* m_recheck; // every minute while downloads are on: reads the clock again
    QThread m_thread;
    DownloadWorker* m_worker; // lives in m_thread; deleted by this queue after the thread ends
};
