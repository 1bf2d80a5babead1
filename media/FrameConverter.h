#pragma once
#include <array>
#include <cstdint>
#include <vector>

struct AVFrame;
struct SwsContext;

// Turns the CPU path's planar YUV pictures into RGB32 at the same size. The
// queue and the paint signal carry 12 bits a pixel instead of 32 (a picture of
// 928 x 522 takes 0.73 MB rather than 1.94 MB); the CPU surface converts the
// picture it paints straight into the window's image.
//
// Thread contract: used by one thread at a time.
class FrameConverter {
public:
    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // Writes yuv (planar, 8 bits a sample) as RGB32 words with alpha 0xff
    // into rgb (yuv's size, stride bytes a row), never past a row's end;
    // false when no conversion could be set up.
    bool Convert(const AVFrame* yuv, uint8_t* rgb, int stride);
    // Writes the part of yuv at (x, y), w x h pixels, into rgb (its first
    // pixel, stride bytes a row). A part that starts on an odd row or column
    // takes its colour from the chroma sample beside (the pair starting one
    // before); the picture is sub-sampled there anyway.
    bool ConvertRect(const AVFrame* yuv, int x, int y, int w, int h, uint8_t* rgb, int stride);

private:
    bool ConvertColumns(const AVFrame* yuv, int x, int y, int w, int h, uint8_t* rgb, int stride);
    bool ConvertPart(const AVFrame* yuv, int x, int y, int w, int h, uint8_t* rgb, int stride);

    // One scaler set up per part size (two for a part that ends between
    // whole steps): a whole picture, and the bands a
    // window's overlapping widgets leave of it, each converted as a picture
    // of its own. The least recently used is replaced.
    struct Context {
        SwsContext* sws = nullptr;
        int w = 0, h = 0, format = -1;
        uint64_t used = 0;
    };
    std::array<Context, 6> m_contexts{};
    uint64_t m_uses = 0;
    // The columns right of the last whole step, and the last row of a part
    // of odd height, converted here first.
    std::vector<uint8_t> m_rest;
    std::vector<uint8_t> m_row;
    std::vector<uint8_t> m_rowSource; // that row's samples, as a picture of two rows
};
