// The playback area in a 1280x720 top-level window, driven by the real
// Decoder as the main window drives it (Started -> Start, Paint -> Frame,
// the area's size -> Resize), with the side panel's room left beside it.
// Plays one .velo file to its end (or for --seconds), then, with --seeks N,
// seeks N times to key frames and times each seek to its first painted frame.
//
//   bench_window FILE [--gpu] [--side-open|--side-closed] [--seconds S] [--seeks N]
//
// Prints one line of "key=value" figures (see the end of main). Run under X
// (Xvfb) with a PulseAudio server; bench/bench_window.sh runs it against mpv.
#include "app/StyleSheet.h"
#include "media/Decoder.h"
#include "store/Settings.h"
#include "view/MVideo.h"
#include "view/WMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// Milliseconds since this process started, on the kernel's clock.
double SinceProcessStart() {
    QFile stat("/proc/self/stat"), up("/proc/uptime");
    if (!stat.open(QIODevice::ReadOnly) || !up.open(QIODevice::ReadOnly)) return -1;
    const QByteArray s = stat.readAll();
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    const double started = fields.value(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    return (up.readAll().split(' ').value(0).toDouble() - started) * 1000;
}

// Watches a surface's painting: the time of the first painted frame and of
// the first painted frame after a mark.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(MVideo* v) : m_video(v) { v->Widget()->installEventFilter(this); }
    std::function<void()> onPainted;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint || e->type() == QEvent::UpdateRequest)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_video->FramesPainted() != m_seen) {
                        m_seen = m_video->FramesPainted();
                        if (onPainted) onPainted();
                    }
                },
                Qt::QueuedConnection);
        return false;
    }

private:
    MVideo* m_video;
    int m_seen = 0;
};
} // namespace

int main(int argc, char** argv) {
    // The CPU surface needs no OpenGL: without this the X platform loads the
    // GL driver (Mesa's software driver and LLVM, ~50 MiB) at start.
    bool gpuAsked = false;
    for (int i = 1; i < argc; ++i)
        gpuAsked = gpuAsked || QByteArray(argv[i]) == "--gpu";
    if (!gpuAsked && qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_window FILE [--gpu] [--side-open|--side-closed] [--seconds S] "
                             "[--seeks N]\n");
        return 2;
    }
    const QFileInfo file(args[1]);
    const bool gpu = args.contains("--gpu");
    const bool sideOpen = !args.contains("--side-closed");
    const int seconds = args.indexOf("--seconds") > 0 ? args.value(args.indexOf("--seconds") + 1).toInt() : 0;
    const int seeks = args.indexOf("--seeks") > 0 ? args.value(args.indexOf("--seeks") + 1).toInt() : 0;

    Settings settings;
    settings.vgpu = gpu;
    Settings::setInstance(&settings);
    app.setStyleSheet(StyleSheet::Build());

    QWidget window;
    window.setWindowTitle("bench_window");
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(2, 1, 2, 1); // the frame's border
    layout->setSpacing(0);
    auto* side = new QWidget(&window); // the side panel's room: 927 px of video beside it
    side->setFixedWidth(349);
    side->setVisible(sideOpen);
    auto* area = new WMain(&window);
    layout->addWidget(side);
    layout->addWidget(area, 1);
    window.resize(1280, 720);

    CourseRow item;
    item.id = QByteArray::fromHex(file.completeBaseName().left(24).toLatin1());
    item.size[0] = file.size();
    item.cdn[0] = 1;
    item.folder = file.absolutePath();
    area->SetCourse(QString(), file.absolutePath());

    Decoder decoder;
    QObject::connect(&decoder, &Decoder::Paint, area, &WMain::Frame);
    QObject::connect(&decoder, &Decoder::Started, area, &WMain::Start);
    QObject::connect(&decoder, &Decoder::Loading, area, &WMain::ShowLoading);
    window.show();
    app.processEvents();
    decoder.Resize(area->width(), area->height());

    QElapsedTimer clock;
    clock.start();
    qint64 playAt = -1, firstPaint = -1, seekAt = -1;
    double launchToPicture = -1;
    QList<qint64> seekTimes;
    int seeksLeft = seeks, reported = 0, errorCode = 0;
    bool waitingSeek = false;
    PaintWatch* watch = nullptr;
    auto nextSeek = [&] {
        if (seeksLeft-- <= 0) {
            app.quit();
            return;
        }
        // Spread over the item, key frames before the targets (backward mode).
        const int target = 3 + (seeks - seeksLeft) * 37 % 50;
        waitingSeek = true;
        seekAt = clock.elapsed();
        decoder.Seek(target, 1);
    };
    QObject::connect(&decoder, &Decoder::Started, &app, [&] {
        if (watch) return;
        watch = new PaintWatch(area->surface());
        watch->onPainted = [&] {
            if (firstPaint < 0) {
                firstPaint = clock.elapsed() - playAt;
                launchToPicture = SinceProcessStart();
            }
            if (waitingSeek) {
                waitingSeek = false;
                seekTimes << clock.elapsed() - seekAt;
                QTimer::singleShot(300, &app, nextSeek);
            }
        };
    });
    qint64 endAt = -1;
    QObject::connect(&decoder, &Decoder::Playing, &app, [&](int s) {
        if (s >= 0) ++reported;
        if (s == -2 && endAt < 0) endAt = clock.elapsed();
        const bool done = s == -2 || (seconds > 0 && reported > seconds);
        if (done && !waitingSeek && seekAt < 0) {
            if (seeks > 0 && area->surface()->Widget()->isVisible()) { // seeks are timed to a picture
                decoder.PlayPause(1);
                nextSeek();
            } else {
                app.quit();
            }
        }
    });
    QObject::connect(&decoder, &Decoder::Error, &app, [&](int code) {
        errorCode = code;
        app.quit();
    });
    playAt = clock.elapsed();
    decoder.Play(item, 0);
    app.exec();
    const int played = reported;
    const int inMedia = decoder.FramesDecoded();
    const int skipped = decoder.FramesSkipped();
    const int underruns = decoder.player()->Underruns();
    decoder.Stop();
    while (decoder.PendingPlays() > 0)
        QThread::msleep(5);
    app.processEvents();

    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    const double cpu =
        use.ru_utime.tv_sec + use.ru_stime.tv_sec + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
    std::sort(seekTimes.begin(), seekTimes.end());
    MVideo* v = area->surface();
    std::printf("video=%dx%d media_s=%d cpu_s=%.3f cpu_per_media_s=%.4f peak_rss_kib=%ld launch_to_picture_ms=%.0f "
                "play_to_paint_ms=%lld seek_to_frame_ms=%lld seeks=%d frames_in_media=%d frames_skipped=%d "
                "frames_handed=%d frames_painted=%d frames_dropped=%d underruns=%d play_wall_ms=%lld error=%d\n",
                v ? v->Widget()->width() : 0, v ? v->Widget()->height() : 0, played, cpu,
                played > 0 ? cpu / played : 0.0, use.ru_maxrss, launchToPicture, firstPaint,
                seekTimes.isEmpty() ? -1 : seekTimes[seekTimes.size() / 2], int(seekTimes.size()), inMedia,
                skipped, v ? v->FramesHanded() : 0, v ? v->FramesPainted() : 0,
                skipped + (v ? v->FramesDropped() : 0), underruns,
                endAt > 0 && firstPaint >= 0 ? endAt - (playAt + firstPaint) : -1, errorCode);
    return errorCode ? 1 : 0;
}
