#pragma once
#include <cstdint>

struct AVFrame;
struct SwsContext;

// Turns the CPU path's planar YUV pictures into RGB32 at the same size. The
// queue and the paint signal carry 12 bits a pixel instead of 32 (a picture of
// 928 x 522 takes 0.73 MB rather than 1.94 MB); the CPU surface converts the
// picture it paints into its one image.
//
// Thread contract: used by one thread at a time.
class FrameConverter {
public:
    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // Writes yuv as RGB32 into rgb (yuv's size, stride bytes a row); false
    // when no conversion could be set up.
    bool Convert(const AVFrame* yuv, uint8_t* rgb, int stride);

private:
    SwsContext* m_sws = nullptr;
};
