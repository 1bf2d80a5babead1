#include "app/PlayStats.h"

#include "app/MainWindow.h"
#include "media/Decoder.h"
#include "media/Player.h"
#include "net/CourseRefresh.h"
#include "view/VideoSurface.h"
#include "view/PlaybackArea.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMap>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {
// What the Player's queue held, sampled while an item plays at one video size.
struct QueueLoad {
    int widgetWidth = 0, widgetHeight = 0; // the surface
    int frameWidth = 0, frameHeight = 0;   // the frames it is handed
    qint64 frameBytes = 0;                 // one video frame's buffers
    int samples = 0;
    qint64 countSum = 0, videoSum = 0;
    qint64 countMax = 0, videoMax = 0;
};

// The figures, kept outside the object: the last line is written at process
// exit, after the window and its threads are gone, so that the CPU time and
// peak memory cover the whole run.
struct Figures {
    QString path;
    double readyMs = -1, clickCourseMs = -1, openedMs = -1, lastClickMs = -1;
    double playAtMs = -1, firstPaintMs = -1, endMs = -1;
    double seekAtMs = -1;
    QList<double> seeks;
    int mediaSeconds = 0;
    int inMedia = 0, skipped = 0, handed = 0, painted = 0, dropped = 0, underruns = 0;
    int videoWidth = 0, videoHeight = 0;
    bool ended = false;
    // The media clock: least-squares slope of painted frames' time stamps
    // against the wall clock, from the second painted frame of the play (the
    // first stands still until the sound starts) to the last before the end.
    // A fit, not the span: with B-frames the stamps of pictures in display
    // order go back and forth by a few frames.
    int clockFrames = 0;
    qint64 clockFirstPts = 0, clockLastPts = 0;
    double clockFirstMs = 0, clockLastMs = 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0; // x: ms, y: stamp ms, both from the first sample
    QMap<int, QueueLoad> queue; // by surface width
};
Figures* figures = nullptr; // made once by Attach, never freed

double ProcessAgeMs() {
    QFile stat(QStringLiteral("/proc/self/stat")), up(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !up.open(QIODevice::ReadOnly)) return 0;
    const QByteArray s = stat.readAll();
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    const double started = fields.value(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    // The clock /proc/uptime reads, to the nanosecond (the file has hundredths).
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) == 0) return (now.tv_sec + now.tv_nsec / 1e9 - started) * 1000;
    return (up.readAll().split(' ').value(0).toDouble() - started) * 1000;
}

qint64 FrameBytes(const AVFrame* f) {
    qint64 bytes = 0;
    for (AVBufferRef* b : f->buf)
        if (b) bytes += qint64(b->size);
    return bytes;
}

// --- start-up steps ------------------------------------------------------------
struct StartSteps {
    bool checked = false, on = false;
    QList<QByteArray> pending;      // lines noted before Attach emptied the file
    bool sidePainted = false, ready = false, idleTaken = false;
    qint64 idleRssKib = -1;
    bool librariesPending = false; // the idle figure waits for the media libraries
};
StartSteps steps;

// VmRSS and VmHWM of the process in KiB.
QPair<qint64, qint64> Memory() {
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 rss = -1, hwm = -1;
    if (!status.open(QIODevice::ReadOnly)) return {rss, hwm};
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) rss = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        if (line.startsWith("VmHWM:")) hwm = line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return {rss, hwm};
}

void StepLine(const QByteArray& line) {
    if (!figures) {
        steps.pending << line;
        return;
    }
    QFile file(figures->path);
    if (file.open(QIODevice::Append)) file.write(line);
}

void MemoryLine(const char* at) {
    const QPair<qint64, qint64> m = Memory();
    if (qstrcmp(at, "idle") == 0) steps.idleRssKib = m.first;
    StepLine(QStringLiteral("event=memory at=%1 t_ms=%2 rss_kib=%3 hwm_kib=%4\n")
                 .arg(QLatin1String(at))
                 .arg(ProcessAgeMs(), 0, 'f', 1)
                 .arg(m.first)
                 .arg(m.second)
                 .toLatin1());
}

// Once the window is ready, the side panel has painted and the media
// libraries are loaded (where the executable loads them itself): the idle
// memory, after one more turn of the event loop.
void TakeIdle() {
    if (!steps.ready || !steps.sidePainted || steps.librariesPending || steps.idleTaken) return;
    steps.idleTaken = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] { MemoryLine("idle"); });
}

// Notes the first painting of any widget and of the side panel (its object
// name is "side"), from the moment the application object exists.
class PaintWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        if (!m_any) {
            m_any = true;
            PlayStats::Step("first_paint");
        }
        for (QObject* o = watched; o; o = o->parent()) {
            if (o->objectName() != QLatin1String("side")) continue;
            PlayStats::Step("side_painted");
            steps.sidePainted = true;
            TakeIdle();
            QCoreApplication::instance()->removeEventFilter(this);
            deleteLater();
            break;
        }
        return false;
    }

private:
    bool m_any = false;
};

void WriteFigures() {
    const Figures& f = *figures;
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    const double cpu =
        use.ru_utime.tv_sec + use.ru_stime.tv_sec + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
    QList<double> seeks = f.seeks;
    std::sort(seeks.begin(), seeks.end());
    // Launch to first picture without the user's own time: the window's
    // start, the course's opening and the item's start, each from the moment
    // the window could act on it.
    double launch = -1;
    if (f.firstPaintMs >= 0 && f.readyMs >= 0 && f.openedMs >= 0 && f.playAtMs >= 0)
        launch = f.readyMs + (f.openedMs - std::max(0.0, f.clickCourseMs)) + (f.firstPaintMs - f.playAtMs);
    QByteArray line =
        QStringLiteral("video=%1x%2 media_s=%3 cpu_s=%4 peak_rss_kib=%5 launch_to_picture_ms=%6 "
                       "launch_raw_ms=%7 window_ready_ms=%8 course_open_ms=%9 play_to_paint_ms=%10 "
                       "seek_to_frame_ms=%11 seeks=%12 frames_in_media=%13 frames_skipped=%14 "
                       "frames_handed=%15 frames_painted=%16 frames_dropped=%17 underruns=%18 "
                       "play_wall_ms=%19 idle_rss_kib=%20")
            .arg(f.videoWidth)
            .arg(f.videoHeight)
            .arg(f.mediaSeconds)
            .arg(cpu, 0, 'f', 3)
            .arg(use.ru_maxrss)
            .arg(launch, 0, 'f', 0)
            .arg(f.firstPaintMs, 0, 'f', 0)
            .arg(f.readyMs, 0, 'f', 0)
            .arg(f.openedMs >= 0 ? f.openedMs - f.clickCourseMs : -1, 0, 'f', 0)
            .arg(f.firstPaintMs >= 0 ? f.firstPaintMs - f.playAtMs : -1, 0, 'f', 0)
            .arg(seeks.isEmpty() ? -1 : seeks[seeks.size() / 2], 0, 'f', 0)
            .arg(seeks.size())
            .arg(f.inMedia)
            .arg(f.skipped)
            .arg(f.handed)
            .arg(f.painted)
            .arg(f.dropped + f.skipped)
            .arg(f.underruns)
            .arg(f.endMs >= 0 && f.firstPaintMs >= 0 ? f.endMs - f.firstPaintMs : -1, 0, 'f', 0)
            .arg(steps.idleRssKib)
            .toLatin1();
    const double n = f.clockFrames - 1, det = n * f.sxx - f.sx * f.sx;
    if (n > 2 && det > 0)
        line += QStringLiteral(" media_clock=%1 clock_span_ms=%2")
                    .arg((n * f.sxy - f.sx * f.sy) / det, 0, 'f', 5)
                    .arg(f.clockLastMs - f.clockFirstMs, 0, 'f', 0)
                    .toLatin1();
    for (const QueueLoad& q : f.queue) {
        if (q.samples == 0) continue;
        const double video = double(q.videoSum) / q.samples;
        line += QStringLiteral(" queue_%1=surface:%1x%2,frame:%3x%4,frame_bytes:%5,samples:%6,"
                               "frames_mean:%7,frames_max:%8,video_mean:%9,video_max:%10,"
                               "video_bytes_mean:%11,video_bytes_max:%12")
                    .arg(q.widgetWidth)
                    .arg(q.widgetHeight)
                    .arg(q.frameWidth)
                    .arg(q.frameHeight)
                    .arg(q.frameBytes)
                    .arg(q.samples)
                    .arg(double(q.countSum) / q.samples, 0, 'f', 1)
                    .arg(q.countMax)
                    .arg(video, 0, 'f', 1)
                    .arg(q.videoMax)
                    .arg(qint64(video * q.frameBytes))
                    .arg(q.videoMax * q.frameBytes)
                    .toLatin1();
    }
    if (FILE* out = std::fopen(figures->path.toLocal8Bit().constData(), "a")) {
        std::fprintf(out, "%s\n", line.constData());
        std::fclose(out);
    }
}
} // namespace

void PlayStats::WriteSummary() {
    if (figures) WriteFigures();
}

void PlayStats::Attach(MainWindow* win) {
    const QString path = qEnvironmentVariable("TARSILO_STATS");
    if (path.isEmpty() || figures) return;
    QFile(path).remove();
    figures = new Figures;
    figures->path = path;
    for (const QByteArray& line : steps.pending)
        StepLine(line);
    steps.pending.clear();
    new PlayStats(win, path); // parented to the application
}

PlayStats::PlayStats(MainWindow* win, const QString& path)
    : QObject(QCoreApplication::instance()), m_win(win), m_path(path) {
    m_startMs = ProcessAgeMs();
    m_clock.start();
    OpenPaintLog();
    QCoreApplication::instance()->installEventFilter(this);
    // The first turn of the event loop: the window has shown itself and waits for input.
    QTimer::singleShot(0, this, [this] {
        figures->readyMs = Now();
        Event("ready");
        MemoryLine("ready");
        steps.ready = true;
        TakeIdle();
    });
    if (auto* refresh = win->findChild<CourseRefresh*>()) {
        // Connected after the window's own slot: the course page is built when this runs.
        connect(refresh, &CourseRefresh::Opened, this, [this] {
            if (figures->openedMs >= 0) return;
            figures->clickCourseMs = figures->lastClickMs;
            figures->openedMs = Now();
            Event("opened");
        });
    }
    Decoder* decoder = win->decoder();
    connect(decoder, &Decoder::Playing, this, [this](int second) {
        Figures& f = *figures;
        if (second == -1) {
            // The click that opened the row came just before this play began.
            f.playAtMs = f.lastClickMs >= 0 ? f.lastClickMs : Now();
            Event("play", QStringLiteral("click_ms=%1").arg(f.playAtMs, 0, 'f', 0));
        } else if (second == -2 && !f.ended) {
            f.ended = true;
            f.endMs = Now();
            m_sampling = false;
            Snapshot();
            Event("ended");
            LogPaint("ended");
        } else if (second >= 0 && !f.ended) {
            ++f.mediaSeconds;
        }
    });
    connect(decoder, &Decoder::Started, this, [this](const CourseRow&, int width, int height) {
        figures->videoWidth = width;
        figures->videoHeight = height;
        Event("started", QStringLiteral("video=%1x%2").arg(width).arg(height));
        if (width > 0) Watch(m_win->playbackArea()->surface());
    });
    auto* sampler = new QTimer(this);
    sampler->start(100); // ten samples a second: enough for the means, no load to speak of
    connect(sampler, &QTimer::timeout, this, &PlayStats::Sample);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        if (!figures->ended) Snapshot();
        Event("quit");
    });
}

void PlayStats::LibrariesLoading() {
    steps.librariesPending = true;
}

void PlayStats::LibrariesLoaded() {
    steps.librariesPending = false;
    Step("libraries_loaded");
    TakeIdle();
}

void PlayStats::Step(const char* name) {
    if (!steps.checked) {
        steps.checked = true;
        steps.on = !qEnvironmentVariableIsEmpty("TARSILO_STATS");
    }
    if (!steps.on) return;
    static bool watching = false;
    if (!watching && QCoreApplication::instance()) {
        watching = true;
        QCoreApplication::instance()->installEventFilter(new PaintWatch(QCoreApplication::instance()));
    }
    StepLine(QStringLiteral("event=step name=%1 t_ms=%2\n")
                 .arg(QLatin1String(name))
                 .arg(ProcessAgeMs(), 0, 'f', 1)
                 .toLatin1());
}

double PlayStats::Now() const {
    return m_startMs + double(m_clock.nsecsElapsed()) / 1e6;
}

void PlayStats::Event(const char* name, const QString& more) {
    QFile file(m_path);
    if (!file.open(QIODevice::Append)) return;
    file.write(QStringLiteral("event=%1 t_ms=%2 %3\n")
                   .arg(QLatin1String(name))
                   .arg(Now(), 0, 'f', 0)
                   .arg(more)
                   .toUtf8());
}

void PlayStats::Watch(VideoSurface* surface) {
    if (!surface || m_watched == surface->Widget()) return;
    if (m_watched) m_watched->removeEventFilter(this);
    m_surface = surface;
    m_watched = surface->Widget();
    m_seenPainted = surface->FramesPainted();
    m_watched->installEventFilter(this);
}

bool PlayStats::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseButtonRelease:
        if (watched->isWidgetType()) figures->lastClickMs = Now();
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (watched->isWidgetType() && (key == Qt::Key_Left || key == Qt::Key_Right)) {
            figures->seekAtMs = Now();
            Event("key", QStringLiteral("second=%1").arg(m_win->currentSecond()));
        }
        break;
    }
    case QEvent::Paint:
    case QEvent::UpdateRequest:
        // Counted once the painting has run: the surface marks its frame painted then.
        if (watched == m_watched) QMetaObject::invokeMethod(this, &PlayStats::Painted, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return false;
}

void PlayStats::Painted() {
    if (!m_watched || m_surface->FramesPainted() == m_seenPainted) return;
    m_seenPainted = m_surface->FramesPainted();
    Figures& f = *figures;
    if (f.firstPaintMs < 0) {
        f.firstPaintMs = Now();
        m_sampling = true;
        Event("painted");
    }
    // A seek's picture is the first painted frame whose time jumps (back, or
    // ahead by more than a few frame steps): the frames painted meanwhile
    // (playing on while the seek is on its way) do not count.
    const qint64 pts = m_surface->Frame() ? m_surface->Frame()->pts : AV_NOPTS_VALUE;
    const qint64 step = pts - m_lastPts;
    const bool jump = m_lastPts != AV_NOPTS_VALUE && pts != AV_NOPTS_VALUE &&
                      (step < 0 || (m_frameStep > 0 && step > 8 * m_frameStep));
    if (m_lastPts != AV_NOPTS_VALUE && step > 0 && !jump) m_frameStep = step;
    m_lastPts = pts;
    if (pts != AV_NOPTS_VALUE) LogPaint("paint", pts);
    ClockSample(pts);
    if (f.seekAtMs >= 0 && jump) {
        f.seeks << Now() - f.seekAtMs;
        f.seekAtMs = -1;
        Event("seek",
              QStringLiteral("ms=%1 second=%2").arg(f.seeks.last(), 0, 'f', 0).arg(m_win->currentSecond()));
    }
}

void PlayStats::Sample() {
    if (!m_sampling || !m_watched || !m_surface->Frame()) return;
    Decoder* decoder = m_win->decoder();
    // Video frames decoded and kept but not yet on the surface: in the
    // Player's queue, or on their way to the surface as a queued Paint.
    const qint64 count = decoder->player()->Count();
    const qint64 video =
        std::max(0, decoder->FramesDecoded() - decoder->FramesSkipped() - m_surface->FramesHanded());
    const QWidget* w = m_surface->Widget();
    QueueLoad& q = figures->queue[w->width()];
    q.widgetWidth = w->width();
    q.widgetHeight = w->height();
    q.frameWidth = m_surface->Frame()->width;
    q.frameHeight = m_surface->Frame()->height;
    // Pictures of the CPU path are planar 4:2:0 up to the surface, which
    // converts the one it paints into its own image.
    const AVFrame* shown = m_surface->Frame();
    q.frameBytes = decoder->QueuesPlanar()
                       ? av_image_get_buffer_size(AV_PIX_FMT_YUV420P, shown->width, shown->height, 1)
                       : FrameBytes(shown);
    ++q.samples;
    q.countSum += count;
    q.videoSum += video;
    q.countMax = std::max(q.countMax, count);
    q.videoMax = std::max(q.videoMax, video);
}

void PlayStats::Snapshot() {
    Figures& f = *figures;
    Decoder* decoder = m_win->decoder();
    f.inMedia = decoder->FramesDecoded();
    f.skipped = decoder->FramesSkipped();
    f.underruns = decoder->player()->Underruns();
    if (m_watched) {
        f.handed = m_surface->FramesHanded();
        f.painted = m_surface->FramesPainted();
        f.dropped = m_surface->FramesDropped();
    }
}

void PlayStats::OpenPaintLog() {
    const QByteArray path = qgetenv("TARSILO_PAINT_LOG");
    if (path.isEmpty()) return;
    m_paintLog = std::fopen(path.constData(), "w");
    // Fully buffered: a line costs a copy; what is left goes out at exit.
    if (m_paintLog) std::setvbuf(m_paintLog, nullptr, _IOFBF, 1 << 16);
}

void PlayStats::LogPaint(const char* what, qint64 pts) {
    if (!m_paintLog) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ns = now.tv_sec * 1000000000LL + now.tv_nsec;
    if (std::strcmp(what, "paint") == 0)
        std::fprintf(m_paintLog, "paint %lld %lld\n", static_cast<long long>(pts), ns);
    else
        std::fprintf(m_paintLog, "%s %lld\n", what, ns);
    if (std::strcmp(what, "ended") == 0) std::fflush(m_paintLog);
}

void PlayStats::ClockSample(qint64 pts) {
    Figures& f = *figures;
    if (f.ended || pts == AV_NOPTS_VALUE) return;
    // A seek (a step of more than two seconds) starts the fit again.
    if (f.clockFrames > 0 && std::abs(pts - f.clockLastPts) > 2000000) f.clockFrames = 0;
    const double now = Now();
    f.clockLastPts = pts;
    f.clockLastMs = now;
    if (++f.clockFrames < 2) return;
    if (f.clockFrames == 2) {
        f.clockFirstPts = pts;
        f.clockFirstMs = now;
        f.sx = f.sy = f.sxx = f.sxy = 0;
    }
    const double x = now - f.clockFirstMs, y = double(pts - f.clockFirstPts) / 1000;
    f.sx += x;
    f.sy += y;
    f.sxx += x * x;
    f.sxy += x * y;
}
