#pragma once
// Owning holders for the FFmpeg objects the media engine uses. Each holder
// frees its object exactly once; a raw pointer taken out with release() says
// in a comment who frees it next.
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avio.h>
#include <libavutil/fifo.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FilterGraphFree {
    void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
struct FifoFree {
    void operator()(AVFifo* f) const { av_fifo_freep2(&f); }
};
// The I/O context and the buffer it currently uses (which FFmpeg may have
// replaced since allocation) go together.
struct IoContextFree {
    void operator()(AVIOContext* io) const {
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct AvFree {
    void operator()(void* p) const { av_free(p); }
};

using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphFree>;
using FifoPtr = std::unique_ptr<AVFifo, FifoFree>;
using IoContextPtr = std::unique_ptr<AVIOContext, IoContextFree>;
using AvBufferPtr = std::unique_ptr<uint8_t, AvFree>;
