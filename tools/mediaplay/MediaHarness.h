#pragma once
// A headless owner of the Decoder: plays items through the real pipeline
// (byte source, reader, decoders, filter graphs, Player, sound device)
// without any widget, and records what the Decoder reports. Used by the
// media tests and by the mediaplay tool's benchmarks.
//
// Lives in the thread that made it (the GUI thread of a tool or test); every
// Decoder signal reaches it queued.
#include "media/Decoder.h"
#include "media/FrameConverter.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

extern "C" {
#include <libavutil/adler32.h>
#include <libavutil/frame.h>
}

class MediaHarness : public QObject {
public:
    struct PaintRecord {
        qint64 atMs = 0; // release time since the harness started
        qint64 pts = 0;  // the picture's media time (microseconds)
        int width = 0, height = 0;
        quint32 checksum = 0; // adler32 of the first plane's visible bytes
        quint8 firstByte = 0;
        double meanLuma = 0; // of an RGB32 frame's pixels, 0..255
        quint32 centre = 0;  // an RGB32 frame's middle pixel (0xAARRGGBB)
    };
    struct ErrorRecord {
        int code = 0, detail = 0;
        QString text;
    };

    explicit MediaHarness(QObject* parent = nullptr) : MediaHarness(new Decoder, parent) {}
    // Takes owned (a test's subclass of the Decoder).
    explicit MediaHarness(Decoder* owned, QObject* parent = nullptr) : QObject(parent), decoder(owned) {
        clock.start();
        connect(decoder.get(), &Decoder::Started, this, [this](const CourseRow&, int w, int h) {
            startedAtMs = clock.elapsed();
            startedSize = {w, h};
            ++started;
        });
        connect(decoder.get(), &Decoder::Downloading, this, [this](int s) { downloading.append(s); });
        connect(decoder.get(), &Decoder::Loading, this, [this](double f, const QString& t) {
            loading.append({f, t});
        });
        connect(decoder.get(), &Decoder::Playing, this, [this](int s, bool afterSeek) {
            playing.append({s, afterSeek});
            playingAtMs.append(clock.elapsed());
        });
        connect(decoder.get(), &Decoder::Paint, this, [this](AVFrame* f) { OnPaint(f); });
        connect(decoder.get(), &Decoder::Error, this, [this](int c, int d, const QString& t) {
            errors.append({c, d, t});
        });
    }
    ~MediaHarness() override {
        decoder->Stop(true);
        decoder.reset();
    }

    void Clear() {
        framesPainted = framesMerged = 0;
        paintPending = false;
        paints.clear();
        playing.clear();
        playingAtMs.clear();
        loading.clear();
        downloading.clear();
        errors.clear();
        started = 0;
        startedAtMs = -1;
    }
    // Plays item from resumeSecond (the GUI thread's part of a play).
    void Play(const CourseRow& item, int resumeSecond = 0) {
        playAtMs = clock.elapsed();
        decoder->Play(item, resumeSecond);
    }
    // Stop and wait until the play routine has returned.
    void StopAndWait() {
        decoder->Stop();
        while (decoder->PendingPlays() > 0)
            QThread::msleep(5);
    }
    int LastSecond() const {
        for (int i = playing.size() - 1; i >= 0; --i)
            if (playing[i].first >= 0) return playing[i].first;
        return -1;
    }

    std::unique_ptr<Decoder> decoder;
    QElapsedTimer clock;
    qint64 playAtMs = -1, startedAtMs = -1;
    int started = 0;
    QPair<int, int> startedSize;
    QList<PaintRecord> paints;
    QList<QPair<int, bool>> playing;
    QList<qint64> playingAtMs;
    QList<QPair<double, QString>> loading;
    QList<int> downloading;
    QList<ErrorRecord> errors;
    bool keepPixels = true; // measure luma and checksum (off for benchmarks)
    // Frames a surface would have painted, and those it would have lost
    // because the next came before the painting (handed over = both).
    int framesPainted = 0;
    int framesMerged = 0;

private:
    void OnPaint(AVFrame* f) {
        // The CPU path's planar pictures are read as the CPU surface shows
        // them: converted to RGB32.
        if (keepPixels && f->format == AV_PIX_FMT_YUV420P && decoder->QueuesPlanar()) {
            AVFrame* rgb = av_frame_alloc();
            rgb->format = AV_PIX_FMT_RGB32;
            rgb->width = f->width;
            rgb->height = f->height;
            if (av_frame_get_buffer(rgb, 0) >= 0 && converter.Convert(f, rgb->data[0], rgb->linesize[0])) {
                av_frame_copy_props(rgb, f);
                av_frame_free(&f);
                f = rgb;
            } else {
                av_frame_free(&rgb);
            }
        }
        PaintRecord r;
        r.atMs = clock.elapsed();
        r.pts = f->pts;
        r.width = f->width;
        r.height = f->height;
        if (keepPixels && f->data[0]) {
            const bool rgb = f->format == AV_PIX_FMT_RGB32;
            const int rowBytes = rgb ? f->width * 4 : f->width;
            quint32 sum = 1;
            double luma = 0;
            for (int y = 0; y < f->height; ++y) {
                const uint8_t* row = f->data[0] + qptrdiff(y) * f->linesize[0];
                sum = av_adler32_update(sum, row, size_t(rowBytes));
                if (y % 8 == 0)
                    for (int x = 0; x < f->width; x += 8)
                        luma += rgb ? (row[x * 4] + row[x * 4 + 1] + row[x * 4 + 2]) / 3.0 : row[x];
            }
            r.checksum = sum;
            r.firstByte = f->data[0][0];
            const double samples = double((f->height + 7) / 8) * ((f->width + 7) / 8);
            r.meanLuma = samples > 0 ? luma / samples : 0;
            if (rgb && f->width > 0 && f->height > 0)
                r.centre = *reinterpret_cast<const quint32*>(f->data[0] + qptrdiff(f->height / 2) * f->linesize[0] +
                                                             (f->width / 2) * 4);
        }
        paints.append(r);
        av_frame_free(&f); // the receiver frees every painted frame
        // A surface repaints once per update request: a frame that arrives
        // before the painting of the one before it replaces that one.
        if (paintPending)
            ++framesMerged;
        else
            QMetaObject::invokeMethod(
                this,
                [this] {
                    paintPending = false;
                    ++framesPainted;
                },
                Qt::QueuedConnection);
        paintPending = true;
    }
    bool paintPending = false;
    FrameConverter converter; // planar pictures to RGB32, for their pixels
};
