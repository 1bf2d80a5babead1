#pragma once
// Frames as the Decoder hands them to the surfaces, made in memory, and a way
// to see when a surface lets one go: the test keeps its own reference to the
// frame's buffer and watches the count fall back to 1.
extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <QtGlobal>

#include <functional>

// An RGB32 frame (0xffRRGGBB words) of w x h; pixel(x, y) gives each word.
// The line size is padded by extra pixels to show that it is honoured.
inline AVFrame* MakeRgbFrame(int w, int h, const std::function<quint32(int, int)>& pixel, int extra = 0) {
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_RGB32;
    f->width = w + extra;
    f->height = h;
    av_frame_get_buffer(f, 32);
    f->width = w;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<quint32*>(f->data[0] + y * f->linesize[0]);
        for (int x = 0; x < w + extra; ++x)
            row[x] = x < w ? pixel(x, y) : 0xff00ff00; // green padding must never show
    }
    return f;
}

// An 8-bit YUV 4:2:0 frame with constant planes; every line is padded by
// extra bytes that hold the opposite luma, so a wrong row length shows.
inline AVFrame* MakeYuvFrame(int w, int h, quint8 y, quint8 u, quint8 v, int extra = 0) {
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = w + 2 * extra;
    f->height = h;
    av_frame_get_buffer(f, 32);
    f->width = w;
    const quint8 values[3] = {y, u, v};
    for (int p = 0; p < 3; ++p) {
        const int pw = p == 0 ? w : w / 2;
        const int ph = p == 0 ? h : h / 2;
        for (int r = 0; r < ph; ++r) {
            quint8* row = f->data[p] + r * f->linesize[p];
            for (int x = 0; x < f->linesize[p]; ++x)
                row[x] = x < pw ? values[p] : quint8(p == 0 ? 255 - y : 255 - values[p]);
        }
    }
    return f;
}

// A YUV 4:2:0 frame of w x h (lines padded by 40 bytes) whose luma is luma(x,
// y) and whose chroma samples are u(cx, cy) and v(cx, cy), at half the size.
inline AVFrame* MakeYuvPattern(int w, int h, const std::function<quint8(int, int)>& luma,
                               const std::function<quint8(int, int)>& u, const std::function<quint8(int, int)>& v) {
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = w + 40;
    f->height = h;
    av_frame_get_buffer(f, 32);
    f->width = w;
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) f->data[0][r * f->linesize[0] + x] = luma(x, r);
    for (int r = 0; r < (h + 1) / 2; ++r)
        for (int x = 0; x < (w + 1) / 2; ++x) {
            f->data[1][r * f->linesize[1] + x] = u(x, r);
            f->data[2][r * f->linesize[2] + x] = v(x, r);
        }
    return f;
}

// A reference to the frame's buffer kept by the test.
struct BufferWatch {
    AVBufferRef* ref = nullptr;
    explicit BufferWatch(const AVFrame* f) : ref(av_buffer_ref(f->buf[0])) {}
    ~BufferWatch() { av_buffer_unref(&ref); }
    // True while someone else still holds the frame.
    bool held() const { return av_buffer_get_ref_count(ref) > 1; }
};
