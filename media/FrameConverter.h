#pragma once
#include "media/AvHolders.h"

struct SwsContext;
struct AVBufferPool;

// Turns the CPU path's queued planar YUV pictures into the RGB32 pictures the
// surface draws, one at a time, as each is released for painting. The queue
// thus holds 12 bits a pixel instead of 32 (a picture of 928 x 522 takes
// 0.73 MB rather than 1.94 MB), and only the pictures in flight to the
// surface are RGB32. Output buffers come from a pool sized for the current
// picture, so a play does not allocate (and fault in) a new picture each time.
//
// Thread contract: used by one thread at a time (the Player thread, through
// the Decoder's paint relay). Pictures it made may be freed on any thread:
// their buffers return to the pool, which lives until the last one is back.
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

private:
    SwsContext* m_sws = nullptr;
    AVBufferPool* m_pool = nullptr;
    int m_width = 0, m_height = 0, m_flags = 0;
    int m_stride = 0; // bytes a row of the pool's pictures
};
