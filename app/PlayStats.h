#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

class MVideo;
class Win;

// Figures of the running window for measuring it from outside (the window
// benchmark), written to the file that TARSILO_STATS names; without that
// variable nothing is made and nothing is watched.
//
// The file receives one "event=NAME t_ms=..." line as each step happens
// (ready, opened, started, painted, ended, seek, quit: a driver waits on
// them) and, when the process exits, one line of "key=value" figures: CPU
// time and peak memory of the process, frames in the media, handed to the
// surface, painted and dropped, launch to first picture, the click on a row
// to its first painted frame, arrow-key seek to first painted frame, and what
// the Player's queue held while playing, per video width, and the resident
// memory of the idle window (idle_rss_kib: once the library has painted).
// Start-up steps come as "event=step" lines, memory as "event=memory" lines.
//
// Lives in the GUI thread; watches the window through its signals and an
// application event filter and changes nothing in it.
class PlayStats : public QObject {
    Q_OBJECT
public:
    // Attaches to win when TARSILO_STATS is set (the file is emptied then).
    // The object lives until the process ends.
    static void Attach(Win* win);
    // Marks a step of the start-up: one "event=step name=NAME t_ms=..."
    // line. Steps before Attach are kept and written when it runs; without
    // TARSILO_STATS this does nothing.
    static void Step(const char* name);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    PlayStats(Win* win, const QString& path);
    // Milliseconds since the process started.
    double Now() const;
    void Event(const char* name, const QString& more = QString());
    void Watch(MVideo* surface);
    void Painted();
    void Sample();
    void Snapshot();

    Win* m_win;
    QString m_path;
    QElapsedTimer m_clock;
    double m_startMs = 0;        // the process's age when m_clock started
    QPointer<QObject> m_watched; // the surface widget whose painting is watched
    MVideo* m_surface = nullptr; // valid while m_watched lives
    int m_seenPainted = 0;
    qint64 m_lastPts = INT64_MIN; // the time of the last painted frame (AV_NOPTS_VALUE: none)
    qint64 m_frameStep = 0;       // the last step between two painted frames in a row
    bool m_sampling = false;
};
