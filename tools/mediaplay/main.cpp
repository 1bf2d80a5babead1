// mediaplay: plays one .velo file through the real media engine without a
// window (headless harness) and prints what a benchmark needs.
//
//   mediaplay FILE [--seconds N] [--size WxH] [--rate R] [--gain G] [--seek S]
//
// With --seek, the play seeks to S (nearest key frame) once its second 1 is
// decoded, and the time from the seek to the next Paint is printed too.
//
// Prints one line of "key=value" figures: time from Play to Started and to
// the first Paint, frames handed over (Paint), media seconds played, CPU
// seconds (user + system) per media second, peak RSS in KiB, the video frames
// in the played part of the media, those painted (one repaint per frame, as a
// surface does) and dropped (skipped by the decoder or replaced before their
// painting), and the sound device's underruns. Exit status 0, or 1 when the
// play failed (with the error code).
#include "MediaHarness.h"
#include "store/Settings.h"

#include "platform/Platform.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

static int Run(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: mediaplay FILE [--seconds N] [--size WxH] [--rate R] [--gain G]\n");
        return 2;
    }
    const QFileInfo file(args[1]);
    double seconds = 0, rate = 1, gain = 1;
    int seekTo = -1;
    int width = 1280, height = 720;
    for (int i = 2; i + 1 < args.size(); i += 2) {
        if (args[i] == "--seconds")
            seconds = args[i + 1].toDouble();
        else if (args[i] == "--rate")
            rate = args[i + 1].toDouble();
        else if (args[i] == "--gain")
            gain = args[i + 1].toDouble();
        else if (args[i] == "--seek")
            seekTo = args[i + 1].toInt();
        else if (args[i] == "--size") {
            const QStringList wh = args[i + 1].split('x');
            width = wh.value(0).toInt();
            height = wh.value(1).toInt();
        }
    }
    Settings settings;
    Settings::setInstance(&settings);

    // The file plays as a complete course file named by its item id.
    CourseRow item;
    item.id = QByteArray::fromHex(file.completeBaseName().left(24).toLatin1());
    if (item.id.size() != 12) {
        std::fprintf(stderr, "mediaplay: the file name must start with a 24-digit hex item id\n");
        return 2;
    }
    item.size[0] = file.size();
    item.cdn[0] = 1;
    item.folder = file.absolutePath();

    MediaHarness h;
    h.keepPixels = false;
    h.decoder->Resize(width, height);
    h.decoder->SetRate(rate);
    h.decoder->SetGain(gain);
    int ended = 0, reported = 0; // Playing reports: one per media second
    qint64 seekAt = -1, seekPaint = -1;
    // The seek's picture is the first one after the seek whose time jumps by
    // more than a second from the picture before it (those already on their
    // way when the seek was asked do not count).
    QObject::connect(h.decoder.get(), &Decoder::Paint, &app, [&] {
        const int n = h.paints.size();
        if (seekAt < 0 || seekPaint >= 0 || n < 2) return;
        if (std::abs(h.paints[n - 1].pts - h.paints[n - 2].pts) > 1000000) seekPaint = h.clock.elapsed() - seekAt;
    });
    QObject::connect(h.decoder.get(), &Decoder::Playing, &app, [&](int s) {
        if (seekTo >= 0 && s == 1 && seekAt < 0) {
            seekAt = h.clock.elapsed();
            h.decoder->Seek(seekTo, 0);
        }
        if (s == -2 && ++ended == 1) app.quit();
        if (s >= 0 && ++reported > seconds && seconds > 0 && (seekTo < 0 || seekPaint >= 0)) app.quit();
    });
    QObject::connect(h.decoder.get(), &Decoder::Error, &app, [&] { app.quit(); });
    h.Play(item);
    app.exec();
    const int played = reported;
    h.StopAndWait();
    QCoreApplication::processEvents(); // the last frame's painting
    const int inMedia = h.decoder->FramesDecoded();
    const int underruns = h.decoder->player()->Underruns();

    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    const double cpu =
        use.ru_utime.tv_sec + use.ru_stime.tv_sec + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
    const qint64 firstPaint = h.paints.isEmpty() ? -1 : h.paints.first().atMs - h.playAtMs;
    std::printf("started_ms=%lld first_paint_ms=%lld frames=%d media_s=%d cpu_s=%.3f cpu_per_media_s=%.4f "
                "peak_rss_kib=%ld seek_to_paint_ms=%lld error=%d frames_in_media=%d frames_painted=%d "
                "frames_dropped=%d frames_skipped=%d frames_merged=%d underruns=%d\n",
                h.startedAtMs - h.playAtMs, firstPaint, int(h.paints.size()), played, cpu,
                played > 0 ? cpu / played : 0.0, use.ru_maxrss, seekPaint,
                h.errors.isEmpty() ? 0 : h.errors.first().code, inMedia, h.framesPainted,
                h.decoder->FramesSkipped() + h.framesMerged, h.decoder->FramesSkipped(), h.framesMerged,
                underruns);
    return h.errors.isEmpty() ? 0 : 1;
}

int main(int argc, char** argv) {
    Platform::EndProcess(Run(argc, argv));
}
