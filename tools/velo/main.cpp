// velo: packs course media into .velo files and shows what the player's reader
// sees in them.
//
//   velo pack IN OUT [--reserved N]   remux MP4/MKV (AAC + optional H.264)
//   velo info FILE                    header fields and track records
//   velo dump FILE                    one line per packet, in stored order
//   velo seek FILE T MODE             place a seek to T microseconds lands on
//   velo verify FILE [--source IN]    decode every packet; report errors and
//                                     how far video frames come out from
//                                     their presentation time
//
// Exit status 0 on success; otherwise 1 with a one-line reason on stderr.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <algorithm>
#include <cmath>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

#include "media/AvHolders.h"
#include "media/VeloReader.h"
#include "tools/velo/VeloPacker.h"

namespace {

// Returns 2, unlike the 1 from Fail, so main can hand the result straight back as the exit status.
int Usage() {
    std::fprintf(stderr, "usage: velo pack IN OUT [--reserved N]\n"
                         "       velo info FILE\n"
                         "       velo dump FILE\n"
                         "       velo seek FILE T_MICROSECONDS MODE\n"
                         "       velo verify FILE [--source IN]\n");
    return 2;
}

// The fixed result lets a command print its reason and leave in one statement, return Fail(...).
int Fail(const std::string& why) {
    std::fprintf(stderr, "velo: %s\n", why.c_str());
    return 1;
}

std::string AvError(int err) {
    // av_strerror writes a generic text even for a code it does not know, so its result needs no
    // check.
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return buf;
}

bool ParseInt(const char* s, long long* out) {
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a stale value would make
    // a good number fail. An empty string leaves end at s and "12x" leaves it at the x; both are
    // refused, though *out has been written by then.
    errno = 0;
    *out = std::strtoll(s, &end, 10);
    return errno == 0 && end != s && *end == 0;
}

// Prints the reason itself, so on a nonzero result callers only have to stop with status 1.
int OpenReader(VeloReader& reader, const char* path) {
    int err = reader.OpenFile(path);
    if (err < 0)
        return Fail(std::string(path) + ": " +
                    (err == AVERROR_INVALIDDATA ? "not a valid .velo file" : AvError(err)));
    return 0;
}

std::string Hex(const uint8_t* p, int n) {
    std::string s;
    // Room for a space, two digits and the terminating zero. The first byte gets no space, so 0x12
    // 0x10 becomes "12 10".
    char b[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02x" : "%02x", p[i]);
        s += b;
    }
    return s;
}

int Info(const char* path) {
    VeloReader reader;
    if (OpenReader(reader, path)) return 1;
    const VeloContext& ctx = reader.Context();
    AVFormatContext* fmt = reader.Format();
    std::printf("file            %s\n", path);
    std::printf("reserved        %d\n", ctx.reserved);
    std::printf("video flag      %d\n", ctx.has_video);
    std::printf("duration        %u s\n", reader.Duration());
    const AVCodecParameters* a = fmt->streams[0]->codecpar;
    // The name is null for a format FFmpeg does not know, and a null must not reach %s.
    const char* sf = av_get_sample_fmt_name(AVSampleFormat(a->format));
    std::printf("audio track\n");
    std::printf("  packets       %u\n", reader.AudioCount());
    std::printf("  sample format %d (%s)\n", a->format, sf ? sf : "unknown");
    std::printf("  config        %d bytes: %s\n", a->extradata_size,
                Hex(a->extradata, a->extradata_size).c_str());
    std::printf("  channels      %d\n", a->ch_layout.nb_channels);
    std::printf("  sample rate   %d Hz\n", a->sample_rate);
    // Stream 0 is taken as audio and stream 1, when present, as video; Verify indexes its arrays
    // by the same numbers.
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
        // The low two bits of an entry's flags are the kind that Dump prints last; kind 2 counts
        // as a key frame. The comparison yields 0 or 1, which is what gets added.
        for (uint32_t i = 0; i < reader.VideoCount(); ++i)
            keys += (reader.VideoEntries()[i].flags & 3) == 2;
        std::printf("  key frames    %u\n", keys);
    }
    std::printf("index           %u entries, packet duration %lld us, seek window %llu packets\n", ctx.count,
                static_cast<long long>(ctx.frame_duration), static_cast<unsigned long long>(ctx.seek_window));
    // With an empty index, order[count - 1] would lie outside the array. The end printed is one
    // past the last byte: a last entry at 9000 with 500 bytes gives 9500.
    if (ctx.count) {
        const AVIndexEntry* last = ctx.order[ctx.count - 1];
        std::printf("payload         bytes %lld to %lld\n", static_cast<long long>(ctx.order[0]->pos),
                    static_cast<long long>(last->pos + last->size));
    }
    return 0;
}

int Dump(const char* path) {
    VeloReader reader;
    if (OpenReader(reader, path)) return 1;
    PacketPtr pkt(av_packet_alloc());
    std::printf("# index stream pts_us size flags pos kind\n");
    for (uint32_t n = 0;; ++n) {
        // Reading moves current on, so the place is noted first; it then still names the index
        // entry of the packet just read, whose kind ends the line.
        const int place = reader.Context().current;
        int err = reader.ReadPacket(pkt.get());
        if (err == AVERROR_EOF) break;
        if (err < 0) return Fail(std::string(path) + ": packet " + std::to_string(n) + ": " + AvError(err));
        std::printf("%u %d %lld %d %d %lld %d\n", n, pkt->stream_index, static_cast<long long>(pkt->pts),
                    pkt->size, pkt->flags, static_cast<long long>(pkt->pos),
                    reader.Context().order[place]->flags & 3);
        // The same AVPacket is reused for each read, so its data is released before the next one.
        av_packet_unref(pkt.get());
    }
    return 0;
}

int SeekCmd(const char* path, const char* t, const char* mode) {
    long long ts, m;
    // Both numbers are checked before the file is opened, so a bad argument is reported even when
    // the path is bad too.
    if (!ParseInt(t, &ts) || !ParseInt(mode, &m)) return Fail("T and MODE must be integers");
    VeloReader reader;
    if (OpenReader(reader, path)) return 1;
    // Seeks on the video stream when there is one, otherwise on audio. The result is not returned
    // here but read from current, the place the next packet would come from.
    reader.Seek(reader.Context().has_video ? 1 : 0, ts, int(m));
    std::printf("%d\n", reader.Context().current);
    return 0;
}

CodecContextPtr OpenDecoder(const AVCodecParameters* par) {
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) return nullptr;
    CodecContextPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), par) < 0) return nullptr;
    // Must be set before avcodec_open2. Frame threading would hold frames back for several
    // packets, and Verify dates each video frame by the packet after which it comes out.
    ctx->thread_count = 1;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return nullptr;
    return ctx;
}

// Presentation times (us, sorted) of the source's video frames, relative to
// the start of its first audio packet: the time at which the player, writing
// every decoded audio sample, should show each frame.
bool SourceTimes(const char* path, std::vector<int64_t>* times, std::string* error) {
    AVFormatContext* raw = nullptr;
    int err = avformat_open_input(&raw, path, nullptr, nullptr);
    if (err < 0) {
        *error = std::string("cannot open ") + path + ": " + AvError(err);
        return false;
    }
    // avformat_close_input takes the address of a pointer and nulls it, so the deleter passes its
    // own copy. From here on each return closes the input, while raw stays usable as a plain view
    // of it.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> in(
        raw, [](AVFormatContext* f) { avformat_close_input(&f); });
    int ai = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    int vi = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (ai < 0 || vi < 0) {
        *error = std::string(path) + " has no audio or no video";
        return false;
    }
    const AVRational us = {1, 1000000};
    int64_t audioStart = AV_NOPTS_VALUE;
    PacketPtr pkt(av_packet_alloc());
    while (av_read_frame(raw, pkt.get()) >= 0) {
        // Only the first audio packet that has data and a timestamp sets the start; later ones
        // find audioStart already filled.
        if (pkt->size > 0 && pkt->stream_index == ai && audioStart == AV_NOPTS_VALUE &&
            pkt->pts != AV_NOPTS_VALUE)
            audioStart = av_rescale_q(pkt->pts, raw->streams[ai]->time_base, us);
        if (pkt->size > 0 && pkt->stream_index == vi) {
            int64_t t = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            times->push_back(av_rescale_q(t, raw->streams[vi]->time_base, us));
        }
        av_packet_unref(pkt.get());
    }
    // Packets arrive in decoding order, which differs from presentation order when there are
    // B-frames. Sorting makes entry r the time of the r-th frame shown, matching the order a
    // decoder outputs them.
    std::sort(times->begin(), times->end());
    // Done after the loop because video packets can come before the first audio packet. With audio
    // starting at 20000 us, a frame at 60000 becomes 40000; without an audio time the values stay
    // as they are.
    for (int64_t& t : *times)
        t -= audioStart == AV_NOPTS_VALUE ? 0 : audioStart;
    return true;
}

// Decodes in stored order, since the audio samples counted so far are the clock against which each
// video frame is dated. The gap found is only printed; decode errors alone, not poor sync, make
// the command fail once reading has finished.
int Verify(const char* path, const char* source) {
    VeloReader reader;
    if (OpenReader(reader, path)) return 1;
    std::vector<int64_t> expected;
    std::string error;
    if (source && !SourceTimes(source, &expected, &error)) return Fail(error);
    AVFormatContext* fmt = reader.Format();
    const int streams = int(fmt->nb_streams);
    CodecContextPtr dec[2];
    for (int s = 0; s < streams; ++s) {
        dec[s] = OpenDecoder(fmt->streams[s]->codecpar);
        if (!dec[s])
            return Fail(std::string(path) + ": the decoder for stream " + std::to_string(s) +
                        " does not open");
    }
    // The opened decoder's rate is preferred; the rate in the stream's parameters serves when the
    // decoder reports none.
    const int sampleRate =
        dec[0]->sample_rate > 0 ? dec[0]->sample_rate : fmt->streams[0]->codecpar->sample_rate;
    PacketPtr pkt(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    long packets[2] = {0, 0}, frames[2] = {0, 0}, errors[2] = {0, 0};
    int64_t samples = 0;
    // The player takes one frame per packet and shows a video frame once the
    // audio decoded before it is written: released[r] is that audio time.
    std::vector<int64_t> released;
    int err;
    while ((err = reader.ReadPacket(pkt.get())) == 0) {
        const int s = pkt->stream_index;
        ++packets[s];
        if (avcodec_send_packet(dec[s].get(), pkt.get()) < 0) ++errors[s];
        av_packet_unref(pkt.get());
        int r;
        // One packet may yield no frame or several, so the decoder is emptied each time. A video
        // frame is stamped with the audio decoded up to now: after 48000 samples at 48000 Hz that
        // is 1000000 us.
        while ((r = avcodec_receive_frame(dec[s].get(), frame.get())) == 0) {
            ++frames[s];
            if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT)) ++errors[s];
            if (s == 0)
                samples += frame->nb_samples;
            else
                released.push_back(samples * 1000000 / sampleRate);
            av_frame_unref(frame.get());
        }
        // EAGAIN only means the decoder wants another packet, and EOF that it has finished; other
        // codes count as errors.
        if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) ++errors[s];
    }
    // The loop ends on any nonzero result, so a read failure has to be told apart from the normal
    // end here.
    if (err != AVERROR_EOF) return Fail(std::string(path) + ": reading stopped: " + AvError(err));
    // A null packet starts draining, which brings out frames the decoder still holds. They are
    // counted but not added to released, because no packet brought them out during playback.
    for (int s = 0; s < streams; ++s) {
        avcodec_send_packet(dec[s].get(), nullptr);
        while (avcodec_receive_frame(dec[s].get(), frame.get()) == 0) {
            ++frames[s];
            av_frame_unref(frame.get());
        }
    }
    std::printf("audio  %ld packets, %ld frames, %ld errors\n", packets[0], frames[0], errors[0]);
    if (streams > 1) {
        std::printf("video  %ld packets, %ld frames, %ld errors\n", packets[1], frames[1], errors[1]);
        // Without the source, assume a constant frame rate over the audio's length.
        const bool estimate = expected.empty();
        // Audio length divided by the number of video packets: 480000 samples at 48000 Hz last 10
        // s, so 250 packets give 40000 us each and frame 3 is wanted at 120000. No packets gives 0
        // instead of a division by zero.
        const double interval = packets[1] ? double(samples) * 1000000 / sampleRate / double(packets[1]) : 0;
        int64_t worst = 0;
        size_t worstAt = 0;
        for (size_t r = 0; r < released.size(); ++r) {
            int64_t want = estimate              ? int64_t(std::llround(r * interval))
                           : r < expected.size() ? expected[r]
                                                 : 0;
            // Magnitudes are compared but the sign is kept: a positive gap means the frame comes
            // out later than wanted, a negative one earlier. Of equal gaps the first is reported.
            if (std::llabs(released[r] - want) > std::llabs(worst)) {
                worst = released[r] - want;
                worstAt = r;
            }
        }
        std::printf("sync   largest gap %+.1f ms (frame %zu)%s\n", worst / 1000.0, worstAt,
                    estimate ? ", assuming a constant frame rate" : "");
    }
    // With audio alone errors[1] is still 0, so both can be tested whatever the stream count.
    if (errors[0] || errors[1]) return Fail(std::string(path) + ": decode errors");
    return 0;
}

} // namespace

// Each command needs its exact argument count; a wrong count or an unknown command falls through
// to the usage text.
int main(int argc, char** argv) {
    av_log_set_level(AV_LOG_ERROR);
    if (argc < 3) return Usage();
    const std::string cmd = argv[1];
    if (cmd == "pack") {
        if (argc != 4 && !(argc == 6 && std::strcmp(argv[4], "--reserved") == 0)) return Usage();
        long long reserved = 0;
        // ParseInt runs only when the option was given; otherwise reserved keeps its 0. The range
        // check comes before the narrowing to int below.
        if (argc == 6 && (!ParseInt(argv[5], &reserved) || reserved < 0 || reserved > 255))
            return Fail("--reserved takes a number from 0 to 255");
        std::string error;
        if (VeloPacker::Pack(argv[2], argv[3], int(reserved), &error) != 0) return Fail(error);
        return 0;
    }
    if (cmd == "info" && argc == 3) return Info(argv[2]);
    if (cmd == "dump" && argc == 3) return Dump(argv[2]);
    if (cmd == "seek" && argc == 5) return SeekCmd(argv[2], argv[3], argv[4]);
    // Without a source, Verify measures sync against evenly spaced frames.
    if (cmd == "verify" && argc == 3) return Verify(argv[2], nullptr);
    if (cmd == "verify" && argc == 5 && std::strcmp(argv[3], "--source") == 0)
        return Verify(argv[2], argv[4]);
    return Usage();
}
