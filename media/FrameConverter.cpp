#include "media/FrameConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

FrameConverter::~FrameConverter() {
    sws_freeContext(m_sws);
}

bool FrameConverter::Convert(const AVFrame* yuv, uint8_t* rgb, int stride) {
    const int w = yuv->width, h = yuv->height;
    if (w <= 0 || h <= 0 || !rgb) return false;
    // At the same size the scaler takes its unscaled converter, whatever the
    // interpolation named here.
    m_sws = sws_getCachedContext(m_sws, w, h, AVPixelFormat(yuv->format), w, h, AV_PIX_FMT_RGB32, SWS_BILINEAR,
                                 nullptr, nullptr, nullptr);
    if (!m_sws) return false;
    uint8_t* const planes[4] = {rgb, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    sws_scale(m_sws, yuv->data, yuv->linesize, 0, h, planes, strides);
    return true;
}
