// libFuzzer target for the .velo reader: open arbitrary bytes through the
// reader's callbacks, read every packet, seek a few times.
// Built and run by run-fuzz.sh (clang, -fsanitize=fuzzer,address,undefined).
#include <climits>
#include <cstdint>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "media/VeloReader.h"

namespace {

struct Source {
    const uint8_t* data;
    int64_t size;
    int64_t pos;
    int64_t reportedSize; // answered for AVSEEK_SIZE; -1: unknown
};

int Read(void* opaque, uint8_t* buf, int n) {
    auto* s = static_cast<Source*>(opaque);
    int64_t left = s->size - s->pos;
    if (left <= 0) return AVERROR_EOF;
    if (n > left) n = int(left);
    std::memcpy(buf, s->data + s->pos, size_t(n));
    s->pos += n;
    return n;
}

int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* s = static_cast<Source*>(opaque);
    if (whence == AVSEEK_SIZE) return s->reportedSize;
    s->pos = offset < 0 ? 0 : offset;
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The size known, unknown, and larger than the data: the player gives
    // the item's declared size from the course data while the file is still
    // being fetched, so a header's counts may fit that size and not the bytes.
    const int64_t sizes[] = {int64_t(size), -1, int64_t(UINT32_MAX)};
    for (int64_t reported : sizes) {
        Source src{data, int64_t(size), 0, reported};
        VeloReader reader;
        if (reader.OpenCallbacks(&src, Read, Seek) < 0) continue;
        AVPacket* pkt = av_packet_alloc();
        for (int i = 0; i < 100000; ++i) {
            int err = reader.ReadPacket(pkt);
            if (err < 0 && err != AVERROR(EAGAIN)) break;
            av_packet_unref(pkt);
        }
        const int64_t times[] = {0, 1, 999999, 5000000, INT64_MAX, -1};
        for (int64_t t : times)
            for (int mode : {0, 1, 16}) {
                reader.Seek(1, t, mode);
                if (reader.ReadPacket(pkt) == 0) av_packet_unref(pkt);
            }
        av_packet_free(&pkt);
    }
    return 0;
}
