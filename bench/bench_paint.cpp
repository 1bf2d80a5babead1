// Painting cost of the playback view: the CPU surface blitting RGB32 frames
// of 1280x720 and 1920x1080 (each frame painted synchronously, with and
// without handing the result to the window system), and the foot bar's
// repaint as it happens once a second during playback.
//
//   bench_paint [FRAMES]      (QT_QPA_PLATFORM=offscreen, or xcb on a display)
#include "widgets/StyleSheet.h"
#include "view/CpuSurface.h"
#include "view/FootBar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {
AVFrame* Frame(int w, int h, quint32 seed) {
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_RGB32;
    f->width = w;
    f->height = h;
    av_frame_get_buffer(f, 32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<quint32*>(f->data[0] + y * f->linesize[0]);
        for (int x = 0; x < w; ++x)
            row[x] = 0xff000000u | (((x + seed) * 2654435761u >> 8 & 0xffffff) ^ quint32(y));
    }
    return f;
}

struct Figures {
    double mean = 0, median = 0, p95 = 0, worst = 0;
};

Figures Summarise(std::vector<double> ms) {
    Figures f;
    if (ms.empty()) return f;
    std::sort(ms.begin(), ms.end());
    for (double v : ms)
        f.mean += v;
    f.mean /= ms.size();
    f.median = ms[ms.size() / 2];
    f.p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    f.worst = ms.back();
    return f;
}

void Print(const char* what, const Figures& f) {
    std::printf("%-34s mean %.3f ms  median %.3f ms  p95 %.3f ms  worst %.3f ms\n", what, f.mean, f.median,
                f.p95, f.worst);
}

void Surface(int w, int h, int frames) {
    CpuSurface surface;
    surface.SetGeometry(QRect(0, 0, w, h));
    surface.show();
    if (!QTest::qWaitForWindowExposed(&surface)) std::printf("surface not exposed\n");
    AVFrame* base[2] = {Frame(w, h, 1), Frame(w, h, 7)};
    QImage target(w, h, QImage::Format_RGB32);
    std::vector<double> shown, painted;
    QElapsedTimer t;
    for (int i = 0; i < frames; ++i) {
        surface.SetFrame(av_frame_clone(base[i % 2])); // a reference, as the Decoder hands over
        t.start();
        surface.repaint(); // paint into the backing store and flush it
        shown.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        surface.render(&target); // the paint alone
        painted.push_back(t.nsecsElapsed() / 1e6);
    }
    for (AVFrame* f : base)
        av_frame_free(&f);
    char label[64];
    std::snprintf(label, sizeof label, "CpuSurface %dx%d repaint+flush", w, h);
    Print(label, Summarise(shown));
    std::snprintf(label, sizeof label, "CpuSurface %dx%d paint only", w, h);
    Print(label, Summarise(painted));
}

void Foot(int frames) {
    QWidget area;
    area.setObjectName(QStringLiteral("main"));
    area.resize(1280, 720);
    auto* foot = new FootBar(&area);
    foot->setGeometry(0, 720 - 125, 1280, 125);
    area.show();
    if (!QTest::qWaitForWindowExposed(&area)) std::printf("foot bar not exposed\n");
    CourseRow row;
    row.name = QStringLiteral("A long walk-through of the course");
    row.duration = 3600;
    row.chapters = {{QStringLiteral("Start"), 0},
                    {QStringLiteral("First turn"), 900},
                    {QStringLiteral("Second turn"), 1800},
                    {QStringLiteral("Last part"), 2700}};
    foot->SetMedia(row);
    foot->SetPlaying(true);
    std::vector<double> ms;
    QElapsedTimer t;
    for (int i = 0; i < frames; ++i) {
        // What one Playing and one Downloading report cause.
        t.start();
        foot->SetPosition(i * 3600 / frames);
        foot->SetAvailable(qMin(3600, i * 7200 / frames));
        foot->repaint();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    Print("FootBar 1280x125 position+repaint", Summarise(ms));
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setStyleSheet(StyleSheet::Build());
    const int frames = argc > 1 ? std::max(10, atoi(argv[1])) : 300;
    std::printf("platform %s, %d frames each\n", qPrintable(QGuiApplication::platformName()), frames);
    Surface(1280, 720, frames);
    Surface(1920, 1080, frames);
    Foot(frames);
    return 0;
}
