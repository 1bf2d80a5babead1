#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <cstdio>

class VideoSurface;
class MainWindow;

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
// the Player's queue held while playing, per video width, the resident
// memory of the idle window (idle_rss_kib: once the library has painted),
// and the media clock: the least-squares slope of painted frames' time
// stamps against wall time, from the second painted frame to the last
// before the media's end (a .velo file's stamps step by its whole-second
// length over its audio packet count: 0.05% short on a 60 s clip, whose
// clock then reads 0.9995). Start-up steps come as "event=step" lines,
// memory as "event=memory" lines.
//
// With TARSILO_PAINT_LOG also set, a second file receives one line per
// painted video frame, "paint PTS_US MONO_NS": the frame's time stamp in
// microseconds and CLOCK_MONOTONIC (nanoseconds) once it has been painted;
// and "ended MONO_NS" when the media ends (the clock benchmark).
//
// Lives in the GUI thread; watches the window through its signals and an
// application event filter and changes nothing in it.
class PlayStats : public QObject {
    Q_OBJECT
public:
    // Attaches to win when TARSILO_STATS is set (the file is emptied then).
    // The object lives until the process ends.
    static void Attach(MainWindow* win);
    // Writes the play's summary line when attached; the start-up calls it
    // once the window is gone.
    static void WriteSummary();
    // Marks a step of the start-up: one "event=step name=NAME t_ms=..."
    // line. Steps before Attach are kept and written when it runs; without
    // TARSILO_STATS this does nothing.
    static void Step(const char* name);
    // The media libraries are to be loaded beside the window's start, and
    // have been (a step): the idle memory is taken once they are.
    static void LibrariesLoading();
    static void LibrariesLoaded();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    PlayStats(MainWindow* win, const QString& path);
    // Milliseconds since the process started.
    double Now() const;
    void Event(const char* name, const QString& more = QString());
    void Watch(VideoSurface* surface);
    void Painted();
    void Sample();
    void Snapshot();
    void OpenPaintLog();
    void LogPaint(const char* what, qint64 pts = 0);
    void ClockSample(qint64 pts);

    MainWindow* m_win;
    QString m_path;
    QElapsedTimer m_clock;
    double m_startMs = 0;        // the process's age when m_clock started
    QPointer<QObject> m_watched; // the surface widget whose painting is watched
    VideoSurface* m_surface = nullptr; // valid while m_watched lives
    int m_seenPainted = 0;
    qint64 m_lastPts = INT64_MIN; // the time of the last painted frame (AV_NOPTS_VALUE: none)
    qint64 m_frameStep = 0;       // the last step between two painted frames in a row
    bool m_sampling = false;
    std::FILE* m_paintLog = nullptr; // TARSILO_PAINT_LOG, open until the process ends
};
