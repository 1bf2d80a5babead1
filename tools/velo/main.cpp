// velo: packs course media into .velo files and shows what the player's reader
// sees in them.
//
//   velo pack IN OUT [--reserved N]   remux MP4/MKV (AAC + optional H.264)
//   velo info FILE                    header fields and track records
//   velo dump FILE                    one line per packet, in stored order
//   velo seek FILE T MODE             place a seek to T microseconds lands on
//
// Exit status 0 on success; otherwise 1 with a one-line reason on stderr.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

#include "media/AvHolders.h"
#include "media/VeloReader.h"
#include "tools/velo/VeloPacker.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: velo pack IN OUT [--reserved N]\n"
                         "       velo info FILE\n"
                         "       velo dump FILE\n"
                         "       velo seek FILE T_MICROSECONDS MODE\n");
    return 2;
}

int Fail(const std::string& why) {
    std::fprintf(stderr, "velo: %s\n", why.c_str());
    return 1;
}

std::string AvError(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return buf;
}

bool ParseInt(const char* s, long long* out) {
    char* end = nullptr;
    errno = 0;
    *out = std::strtoll(s, &end, 10);
    return errno == 0 && end != s && *end == 0;
}

int OpenReader(VeloReader& reader, const char* path) {
    int err = reader.OpenFile(path);
    if (err < 0)
        return Fail(std::string(path) + ": " +
                    (err == AVERROR_INVALIDDATA ? "not a valid .velo file" : AvError(err)));
    return 0;
}

std::string Hex(const uint8_t* p, int n) {
    std::string s;
    char b[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02x" : "%02x", p[i]);
        s += b;
    }
    return s;
}

int Info(const char* path) {
    VeloReader reader;
    if (OpenReader(reader, path))
        return 1;
    const VeloContext& ctx = reader.Context();
    AVFormatContext* fmt = reader.Format();
    std::printf("file            %s\n", path);
    std::printf("reserved        %d\n", ctx.reserved);
    std::printf("video flag      %d\n", ctx.has_video);
    std::printf("duration        %u s\n", reader.Duration());
    const AVCodecParameters* a = fmt->streams[0]->codecpar;
    const char* sf = av_get_sample_fmt_name(AVSampleFormat(a->format));
    std::printf("audio track\n");
    std::printf("  packets       %u\n", reader.AudioCount());
    std::printf("  sample format %d (%s)\n", a->format, sf ? sf : "unknown");
    std::printf("  config        %d bytes: %s\n", a->extradata_size, Hex(a->extradata, a->extradata_size).c_str());
    std::printf("  channels      %d\n", a->ch_layout.nb_channels);
    std::printf("  sample rate   %d Hz\n", a->sample_rate);
    if (fmt->nb_streams > 1) {
        const AVCodecParameters* v = fmt->streams[1]->codecpar;
        const char* pf = av_get_pix_fmt_name(AVPixelFormat(v->format));
        std::printf("video track\n");
        std::printf("  packets       %u\n", reader.VideoCount());
        std::printf("  pixel format  %d (%s)\n", v->format, pf ? pf : "unknown");
        std::printf("  config        %d bytes: %s\n", v->extradata_size,
                    Hex(v->extradata, v->extradata_size).c_str());
        std::printf("  size          %dx%d\n", v->width, v->height);
        uint32_t keys = 0;
        for (uint32_t i = 0; i < reader.VideoCount(); ++i)
            keys += (reader.VideoEntries()[i].flags & 3) == 2;
        std::printf("  key frames    %u\n", keys);
    }
    std::printf("index           %u entries, packet duration %lld us, seek window %llu packets\n", ctx.count,
                static_cast<long long>(ctx.frame_duration), static_cast<unsigned long long>(ctx.seek_window));
    if (ctx.count) {
        const AVIndexEntry* last = ctx.order[ctx.count - 1];
        std::printf("payload         bytes %lld to %lld\n", static_cast<long long>(ctx.order[0]->pos),
                    static_cast<long long>(last->pos + last->size));
    }
    return 0;
}

int Dump(const char* path) {
    VeloReader reader;
    if (OpenReader(reader, path))
        return 1;
    PacketPtr pkt(av_packet_alloc());
    std::printf("# index stream pts_us size flags pos kind\n");
    for (uint32_t n = 0;; ++n) {
        const int place = reader.Context().current;
        int err = reader.ReadPacket(pkt.get());
        if (err == AVERROR_EOF)
            break;
        if (err < 0)
            return Fail(std::string(path) + ": packet " + std::to_string(n) + ": " + AvError(err));
        std::printf("%u %d %lld %d %d %lld %d\n", n, pkt->stream_index, static_cast<long long>(pkt->pts),
                    pkt->size, pkt->flags, static_cast<long long>(pkt->pos),
                    reader.Context().order[place]->flags & 3);
        av_packet_unref(pkt.get());
    }
    return 0;
}

int SeekCmd(const char* path, const char* t, const char* mode) {
    long long ts, m;
    if (!ParseInt(t, &ts) || !ParseInt(mode, &m))
        return Fail("T and MODE must be integers");
    VeloReader reader;
    if (OpenReader(reader, path))
        return 1;
    reader.Seek(reader.Context().has_video ? 1 : 0, ts, int(m));
    std::printf("%d\n", reader.Context().current);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    av_log_set_level(AV_LOG_ERROR);
    if (argc < 3)
        return Usage();
    const std::string cmd = argv[1];
    if (cmd == "pack") {
        if (argc != 4 && !(argc == 6 && std::strcmp(argv[4], "--reserved") == 0))
            return Usage();
        long long reserved = 0;
        if (argc == 6 && (!ParseInt(argv[5], &reserved) || reserved < 0 || reserved > 255))
            return Fail("--reserved takes a number from 0 to 255");
        std::string error;
        if (VeloPacker::Pack(argv[2], argv[3], int(reserved), &error) != 0)
            return Fail(error);
        return 0;
    }
    if (cmd == "info" && argc == 3)
        return Info(argv[2]);
    if (cmd == "dump" && argc == 3)
        return Dump(argv[2]);
    if (cmd == "seek" && argc == 5)
        return SeekCmd(argv[2], argv[3], argv[4]);
    return Usage();
}
