#include "media/FrameConverter.h"

#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {
// The sample of pixel (x, y) in plane p: chroma planes are sub-sampled.
const uint8_t* Sample(const AVFrame* f, const AVPixFmtDescriptor* desc, int p, int x, int y) {
    const bool chroma = p == 1 || p == 2;
    const int px = chroma ? x >> desc->log2_chroma_w : x;
    const int py = chroma ? y >> desc->log2_chroma_h : y;
    return f->data[p] + ptrdiff_t(py) * f->linesize[p] + px;
}
} // namespace

FrameConverter::~FrameConverter() {
    for (Context& c : m_contexts) sws_freeContext(c.sws);
}

bool FrameConverter::Convert(const AVFrame* yuv, uint8_t* rgb, int stride) {
    return ConvertRect(yuv, 0, 0, yuv->width, yuv->height, rgb, stride);
}

bool FrameConverter::ConvertRect(const AVFrame* yuv, int x, int y, int w, int h, uint8_t* rgb, int stride) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(yuv->format));
    if (!desc || !rgb || w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > yuv->width || y + h > yuv->height)
        return false;
    // Planar 8-bit pictures only: a part starts at its samples in each plane.
    if (!(desc->flags & AV_PIX_FMT_FLAG_PLANAR) || desc->comp[0].depth != 8) return false;
    // The fast converter takes pairs of rows (a picture of odd height goes
    // the scaler's slow way, with other colours): an odd part's last row is
    // converted as a pair of itself, with its own chroma row, into m_row, and
    // copied from there.
    const int pairs = h / 2 * 2;
    if (pairs > 0 && !ConvertColumns(yuv, x, y, w, pairs, rgb, stride)) return false;
    if (pairs == h) return true;
    const int last = y + h - 1;
    // The pair's planes: the row twice, its chroma row once (the scaler takes
    // no row step of 0).
    AVFrame row = *yuv; // refers to m_rowSource only: references nothing, frees nothing
    row.height = 2;
    size_t at[4] = {}, size = 0;
    for (int p = 0; p < 4 && yuv->data[p]; ++p) {
        at[p] = size;
        size += size_t(std::abs(yuv->linesize[p])) * ((p == 1 || p == 2) ? 1 : 2);
    }
    m_rowSource.resize(size);
    for (int p = 0; p < 4 && yuv->data[p]; ++p) {
        const bool chroma = p == 1 || p == 2;
        const size_t bytes = size_t(std::abs(yuv->linesize[p]));
        const uint8_t* from = Sample(yuv, desc, p, 0, last);
        row.data[p] = m_rowSource.data() + at[p];
        row.linesize[p] = int(bytes);
        // A row's bytes start at its pointer also when rows run bottom up.
        memcpy(row.data[p], from, bytes);
        if (!chroma) memcpy(row.data[p] + bytes, from, bytes);
    }
    const int rowBytes = w * 4;
    m_row.resize(size_t(rowBytes) * 2);
    if (!ConvertColumns(&row, x, 0, w, 2, m_row.data(), rowBytes)) return false;
    memcpy(rgb + ptrdiff_t(pairs) * stride, m_row.data(), size_t(rowBytes));
    return true;
}

bool FrameConverter::ConvertColumns(const AVFrame* yuv, int x, int y, int w, int h, uint8_t* rgb, int stride) {
    // The scaler's SIMD converter writes whole steps of 16 pixels: a row of
    // 17 is written 32 pixels long, past its end into the next row or, at the
    // last row, past the buffer (and a row of 24 into a buffer just wide
    // enough loses its last 8). Whole steps of 32, room for a wider converter
    // too, are converted in place; the columns after them into m_rest, whose
    // rows have room for a whole step, and are copied from there.
    constexpr int step = 32;
    const int whole = w / step * step;
    if (whole > 0 && !ConvertPart(yuv, x, y, whole, h, rgb, stride)) return false;
    const int rest = w - whole;
    if (rest == 0) return true;
    const int restStride = 2 * step * 4;
    m_rest.resize(size_t(restStride) * size_t(h));
    if (!ConvertPart(yuv, x + whole, y, rest, h, m_rest.data(), restStride)) return false;
    for (int r = 0; r < h; ++r)
        memcpy(rgb + ptrdiff_t(r) * stride + ptrdiff_t(whole) * 4, m_rest.data() + ptrdiff_t(r) * restStride,
               size_t(rest) * 4);
    return true;
}

bool FrameConverter::ConvertPart(const AVFrame* yuv, int x, int y, int w, int h, uint8_t* rgb, int stride) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(yuv->format));
    Context* context = nullptr;
    for (Context& c : m_contexts) {
        if (c.sws && c.w == w && c.h == h && c.format == yuv->format) {
            context = &c;
            break;
        }
        if (!context || c.used < context->used) context = &c;
    }
    if (context->w != w || context->h != h || context->format != yuv->format) {
        sws_freeContext(context->sws);
        // At the same size the scaler takes its unscaled converter, whatever
        // the interpolation named here.
        context->sws = sws_getContext(w, h, AVPixelFormat(yuv->format), w, h, AV_PIX_FMT_RGB32, SWS_BILINEAR,
                                      nullptr, nullptr, nullptr);
        context->w = context->sws ? w : 0;
        context->h = context->sws ? h : 0;
        context->format = context->sws ? yuv->format : -1;
        if (!context->sws) return false;
    }
    context->used = ++m_uses;
    // The part's first sample in each plane.
    const uint8_t* planes[4] = {};
    for (int p = 0; p < 4 && yuv->data[p]; ++p) planes[p] = Sample(yuv, desc, p, x, y);
    uint8_t* const out[4] = {rgb, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    return sws_scale(context->sws, planes, yuv->linesize, 0, h, out, strides) == h;
}
