#pragma once
#include "media/AvHolders.h"

#include <cstdint>

struct SwsContext;
struct AVBufferPool;

// Turns the CPU path's planar YUV pictures into RGB32 at the same size. The
// queue and the paint signal carry 12 bits a pixel instead of 32 (a picture of
// 928 x 522 takes 0.73 MB rather than 1.94 MB); the CPU surface converts the
// picture it paints into its one image (Convert). ToRgb32 makes a new picture,
// its buffer from a pool sized for the current picture, for readers that keep
// RGB32 pictures.
//
// Thread contract: used by one thread at a time. Pictures ToRgb32 made may be
// freed on any thread: their buffers return to the pool, which lives until
// the last one is back.
class FrameConverter {
public:
    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // The scaler flags of the conversion (the quality setting's scaler).
    void SetFlags(int swsFlags) { m_flags = swsFlags; }
    // A new RGB32 picture of yuv's size with its properties, or nullptr when
    // memory runs out. yuv (YUV 4:2:0, 8 bits) stays the caller's.
    AVFrame* ToRgb32(const AVFrame* yuv);
    // Writes yuv as RGB32 into rgb (yuv's size, stride bytes a row); false
    // when no conversion could be set up.
    bool Convert(const AVFrame* yuv, uint8_t* rgb, int stride);

private:
    SwsContext* m_sws = nullptr;
    AVBufferPool* m_pool = nullptr;
    int m_width = 0, m_height = 0, m_flags = 0;
    int m_stride = 0; // bytes a row of the pool's pictures
};
