#include "media/FrameConverter.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

FrameConverter::~FrameConverter() {
    sws_freeContext(m_sws);
    av_buffer_pool_uninit(&m_pool); // freed once its last picture comes back
}

AVFrame* FrameConverter::ToRgb32(const AVFrame* yuv) {
    const int w = yuv->width, h = yuv->height;
    if (w <= 0 || h <= 0) return nullptr;
    if (w != m_width || h != m_height || !m_pool) {
        av_buffer_pool_uninit(&m_pool);
        // Rows aligned for the converter's vector stores.
        m_stride = (w * 4 + 63) / 64 * 64;
        m_pool = av_buffer_pool_init(size_t(m_stride) * size_t(h), nullptr);
        m_width = w;
        m_height = h;
    }
    if (!m_pool) return nullptr;
    FramePtr out(av_frame_alloc());
    if (!out) return nullptr;
    out->buf[0] = av_buffer_pool_get(m_pool);
    if (!out->buf[0]) return nullptr;
    out->data[0] = out->buf[0]->data;
    out->linesize[0] = m_stride;
    out->width = w;
    out->height = h;
    out->format = AV_PIX_FMT_RGB32;
    av_frame_copy_props(out.get(), yuv);
    if (!Convert(yuv, out->data[0], out->linesize[0])) return nullptr;
    return out.release();
}

bool FrameConverter::Convert(const AVFrame* yuv, uint8_t* rgb, int stride) {
    const int w = yuv->width, h = yuv->height;
    if (w <= 0 || h <= 0 || !rgb) return false;
    m_sws = sws_getCachedContext(m_sws, w, h, AVPixelFormat(yuv->format), w, h, AV_PIX_FMT_RGB32,
                                 m_flags ? m_flags : SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_sws) return false;
    uint8_t* const planes[4] = {rgb, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    sws_scale(m_sws, yuv->data, yuv->linesize, 0, h, planes, strides);
    return true;
}
