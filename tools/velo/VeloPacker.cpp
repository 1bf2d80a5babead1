#include "tools/velo/VeloPacker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include "media/AvHolders.h"

namespace {

struct InputClose {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputClose>;

struct FileClose {
    void operator()(FILE* f) const {
        if (f) fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileClose>;

// Largest stored size the index can describe (a 30-bit signed field).
constexpr int64_t kMaxStored = (int64_t(1) << 29) - 1;

struct AudioPacket {
    int64_t start; // presentation time, microseconds
    int64_t duration;
    uint32_t size;
};

struct VideoPacket {
    int64_t pts; // presentation time, microseconds
    uint32_t size;
    uint8_t kind; // 1 non-key, 2 IDR, 3 other key frame
};

std::string AvError(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return buf;
}

// True when the length-prefixed access unit holds an IDR slice (NAL type 5).
bool HasIdr(const uint8_t* data, int size, int lengthSize) {
    int off = 0;
    while (off + lengthSize <= size) {
        uint32_t len = 0;
        for (int i = 0; i < lengthSize; ++i)
            len = (len << 8) | data[off + i];
        off += lengthSize;
        if (len == 0 || len > uint32_t(size - off)) return false;
        if ((data[off] & 0x1f) == 5) return true;
        off += int(len);
    }
    return false;
}

int OpenInput(const std::string& in, InputPtr* out, std::string* error) {
    AVFormatContext* raw = nullptr;
    int err = avformat_open_input(&raw, in.c_str(), nullptr, nullptr);
    if (err < 0) {
        *error = "cannot open " + in + ": " + AvError(err);
        return err;
    }
    out->reset(raw);
    err = avformat_find_stream_info(raw, nullptr);
    if (err < 0) {
        *error = "cannot read the streams of " + in + ": " + AvError(err);
        return err;
    }
    return 0;
}

void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v >> 16);
    Put16(b, v & 0xffff);
}

void PutEntry(std::vector<uint8_t>& b, uint8_t track, uint32_t size) {
    int width = size < 0x100 ? 1 : size < 0x10000 ? 2 : size < 0x1000000 ? 3 : 4;
    b.push_back(uint8_t(width << 4 | track));
    for (int i = width - 1; i >= 0; --i)
        b.push_back(uint8_t(size >> (8 * i)));
}

// How many frames the H.264 decoder holds back before it outputs one: the
// larger of what the decoder announced while probing (the stream's reorder
// depth from its parameter sets) and the depth the packets actually need.
int ReorderDelay(const std::vector<VideoPacket>& video, int announced) {
    std::vector<size_t> rank(video.size());
    for (size_t i = 0; i < rank.size(); ++i)
        rank[i] = i;
    std::stable_sort(rank.begin(), rank.end(),
                     [&](size_t a, size_t b) { return video[a].pts < video[b].pts; });
    int64_t need = 0;
    for (size_t r = 0; r < rank.size(); ++r)
        need = std::max(need, int64_t(rank[r]) - int64_t(r));
    return int(std::max<int64_t>(need, std::max(announced, 0)));
}

} // namespace

int VeloPacker::Pack(const std::string& in, const std::string& out, int reserved, std::string* error) {
    if (reserved < 0 || reserved > 255) {
        *error = "--reserved must be 0..255";
        return 1;
    }
    InputPtr input;
    if (OpenInput(in, &input, error) < 0) return 1;

    int ai = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (ai < 0) {
        *error = in + " has no audio stream; a .velo file needs AAC audio";
        return 1;
    }
    int vi = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream* st = input->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            vi = int(i); // the first real video track; cover art is not video
            break;
        }
    }
    const AVCodecParameters* apar = input->streams[ai]->codecpar;
    if (apar->codec_id != AV_CODEC_ID_AAC) {
        *error = std::string("audio codec ") + avcodec_get_name(apar->codec_id) +
                 " is not supported; re-encode the audio as AAC (-c:a aac)";
        return 1;
    }
    if (apar->extradata_size < 2 || apar->extradata_size > 0xffff) {
        *error = "the AAC stream has no AudioSpecificConfig (ADTS input?); remux it into MP4 first";
        return 1;
    }
    if (apar->sample_rate <= 0 || apar->sample_rate > 0xffff) {
        *error = "audio sample rate " + std::to_string(apar->sample_rate) +
                 " Hz is not supported (at most 65535 Hz)";
        return 1;
    }
    const AVCodecParameters* vpar = vi >= 0 ? input->streams[vi]->codecpar : nullptr;
    int lengthSize = 4;
    if (vpar) {
        if (vpar->codec_id != AV_CODEC_ID_H264) {
            *error = std::string("video codec ") + avcodec_get_name(vpar->codec_id) +
                     " is not supported; re-encode the video as H.264 (-c:v libx264)";
            return 1;
        }
        if (vpar->extradata_size < 7 || vpar->extradata_size > 0xffff || vpar->extradata[0] != 1) {
            *error = "the H.264 stream has no avcC configuration (Annex B input?); remux it into MP4 first";
            return 1;
        }
        if (vpar->width <= 0 || vpar->height <= 0 || vpar->width > 0xffff || vpar->height > 0xffff) {
            *error = "unsupported video size";
            return 1;
        }
        lengthSize = (vpar->extradata[4] & 3) + 1;
    }

    // Pass 1: sizes, times and kinds of every packet.
    const AVRational us = {1, 1000000};
    const AVRational atb = input->streams[ai]->time_base;
    const AVRational vtb = vi >= 0 ? input->streams[vi]->time_base : us;
    const int64_t fallbackDur =
        av_rescale_q(apar->frame_size > 0 ? apar->frame_size : 1024, AVRational{1, apar->sample_rate}, us);
    std::vector<AudioPacket> audio;
    std::vector<VideoPacket> video;
    PacketPtr pkt(av_packet_alloc());
    int err;
    while ((err = av_read_frame(input.get(), pkt.get())) >= 0) {
        if (pkt->size <= 0 || (pkt->stream_index != ai && pkt->stream_index != vi)) {
            av_packet_unref(pkt.get());
            continue;
        }
        if (pkt->size + int64_t(1) > kMaxStored) {
            *error = "a packet of " + std::to_string(pkt->size) + " bytes is too large";
            return 1;
        }
        if (pkt->stream_index == ai) {
            AudioPacket a;
            a.duration = pkt->duration > 0 ? av_rescale_q(pkt->duration, atb, us) : fallbackDur;
            if (pkt->pts != AV_NOPTS_VALUE)
                a.start = av_rescale_q(pkt->pts, atb, us);
            else
                a.start = audio.empty() ? 0 : audio.back().start + audio.back().duration;
            a.size = uint32_t(pkt->size);
            audio.push_back(a);
        } else {
            VideoPacket v;
            int64_t t = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            v.pts = t != AV_NOPTS_VALUE ? av_rescale_q(t, vtb, us) : (video.empty() ? 0 : video.back().pts);
            v.size = uint32_t(pkt->size);
            if (HasIdr(pkt->data, pkt->size, lengthSize))
                v.kind = 2;
            else if (pkt->flags & AV_PKT_FLAG_KEY)
                v.kind = 3;
            else
                v.kind = 1;
            video.push_back(v);
        }
        av_packet_unref(pkt.get());
    }
    if (err != AVERROR_EOF) {
        *error = "cannot read " + in + ": " + AvError(err);
        return 1;
    }
    if (audio.empty()) {
        *error = in + " has no audio packets";
        return 1;
    }
    if (vi >= 0 && video.empty()) vi = -1, vpar = nullptr;

    // Audio boundaries: bound[j] is the time at which audio packet j starts
    // playing, bound[Na] the end of the audio. Kept non-decreasing.
    const size_t na = audio.size();
    std::vector<int64_t> bound(na + 1);
    for (size_t j = 0; j < na; ++j)
        bound[j] = j ? std::max(bound[j - 1], audio[j].start) : audio[j].start;
    bound[na] = std::max(bound[na - 1], audio[na - 1].start + audio[na - 1].duration);
    const int64_t audioUs = bound[na] - bound[0];
    const uint32_t durationS = uint32_t(std::max<int64_t>(1, (audioUs + 500000) / 1000000));

    // Placement of video packets among the audio packets.
    //
    // The player releases a video frame once every audio frame decoded before
    // it has been written to the sound device, and the decoder sends each
    // packet and takes at most one frame out. The H.264 decoder outputs frames
    // in presentation order, holding back R frames (its reorder delay), so
    // feeding video packet k (decode order) brings out the frame of
    // presentation rank k - R. Rule: video packet k is stored, in decode
    // order, right before the audio packet whose start is the audio boundary
    // nearest to tau(k), the presentation time of the frame of rank
    // max(0, k - R). tau is non-decreasing, so decode order is kept; the
    // packet then carries the time of that audio packet. B-frames only change
    // R; the first R packets of the file bring out no frame and go with the
    // first frame.
    std::vector<size_t> before(video.size()); // audio place each video packet precedes
    if (!video.empty()) {
        int delay = ReorderDelay(video, vpar->video_delay);
        std::vector<int64_t> sorted(video.size());
        for (size_t k = 0; k < video.size(); ++k)
            sorted[k] = video[k].pts;
        std::sort(sorted.begin(), sorted.end());
        for (size_t k = 0; k < video.size(); ++k) {
            int64_t tau = sorted[k >= size_t(delay) ? k - size_t(delay) : 0];
            size_t j = size_t(std::lower_bound(bound.begin(), bound.end(), tau) - bound.begin());
            if (j > na)
                j = na;
            else if (j > 0 && tau - bound[j - 1] < bound[j] - tau)
                --j;
            before[k] = j;
        }
    }

    // Header, track records and index.
    std::vector<uint8_t> head;
    head.insert(head.end(), {'m', 'p', '4', 's'});
    head.push_back(uint8_t(reserved));
    head.push_back(vpar ? 1 : 0);
    Put32(head, durationS);
    Put32(head, uint32_t(na));
    int sampleFormat = apar->format >= 0 ? apar->format : AV_SAMPLE_FMT_FLTP;
    Put16(head, uint32_t(sampleFormat));
    Put16(head, uint32_t(apar->extradata_size));
    head.insert(head.end(), apar->extradata, apar->extradata + apar->extradata_size);
    Put16(head, uint32_t(std::clamp(apar->ch_layout.nb_channels, 0, 0xffff)));
    Put16(head, uint32_t(apar->sample_rate));
    if (vpar) {
        Put32(head, uint32_t(video.size()));
        Put16(head, uint32_t(vpar->format >= 0 ? vpar->format : AV_PIX_FMT_YUV420P));
        Put16(head, uint32_t(vpar->extradata_size));
        head.insert(head.end(), vpar->extradata, vpar->extradata + vpar->extradata_size);
        Put16(head, uint32_t(vpar->width));
        Put16(head, uint32_t(vpar->height));
    }
    struct Slot {
        bool isVideo;
        uint32_t n;
    };
    std::vector<Slot> order;
    order.reserve(na + video.size());
    uint64_t payload = 0;
    {
        size_t k = 0;
        for (size_t j = 0; j <= na; ++j) {
            for (; k < video.size() && before[k] == j; ++k) {
                order.push_back({true, uint32_t(k)});
                PutEntry(head, video[k].kind, video[k].size + 1);
                payload += video[k].size + 1;
            }
            if (j < na) {
                order.push_back({false, uint32_t(j)});
                PutEntry(head, 0, audio[j].size + 1);
                payload += audio[j].size + 1;
            }
        }
    }
    if (head.size() + payload > 0xffffffffull) {
        *error = "the result would be 4 GiB or larger, which a .velo file cannot hold";
        return 1;
    }

    // Pass 2: copy the payloads in stored order.
    InputPtr again;
    if (OpenInput(in, &again, error) < 0) return 1;
    std::vector<char> fileBuf(1 << 20); // outlives the stream that uses it
    FilePtr file(fopen(out.c_str(), "wb"));
    if (!file) {
        *error = "cannot create " + out + ": " + std::strerror(errno);
        return 1;
    }
    setvbuf(file.get(), fileBuf.data(), _IOFBF, fileBuf.size());
    bool ok = fwrite(head.data(), 1, head.size(), file.get()) == head.size();
    std::deque<AVPacket*> queue[2];
    auto freeQueues = [&] {
        for (auto& q : queue)
            for (AVPacket* p : q)
                av_packet_free(&p);
    };
    for (size_t n = 0; ok && n < order.size(); ++n) {
        const int t = order[n].isVideo ? 1 : 0;
        while (queue[t].empty()) {
            err = av_read_frame(again.get(), pkt.get());
            if (err < 0) {
                *error = "the input changed while it was packed: " + AvError(err);
                freeQueues();
                file.reset();
                std::remove(out.c_str());
                return 1;
            }
            if (pkt->size > 0 && (pkt->stream_index == ai || pkt->stream_index == vi))
                queue[pkt->stream_index == ai ? 0 : 1].push_back(av_packet_clone(pkt.get()));
            av_packet_unref(pkt.get());
        }
        AVPacket* p = queue[t].front();
        queue[t].pop_front();
        uint32_t want = t ? video[order[n].n].size : audio[order[n].n].size;
        if (!p || uint32_t(p->size) != want) {
            *error = "the input changed while it was packed";
            av_packet_free(&p);
            ok = false;
            break;
        }
        const uint8_t marker = 0;
        ok = fwrite(&marker, 1, 1, file.get()) == 1 &&
             fwrite(p->data, 1, size_t(p->size), file.get()) == size_t(p->size);
        av_packet_free(&p);
    }
    freeQueues();
    if (ok) ok = fflush(file.get()) == 0;
    if (!ok) {
        if (error->empty()) *error = "cannot write " + out + ": " + std::strerror(errno);
        file.reset();
        std::remove(out.c_str());
        return 1;
    }
    if (fclose(file.release()) != 0) {
        *error = "cannot write " + out + ": " + std::strerror(errno);
        std::remove(out.c_str());
        return 1;
    }
    std::printf("%s: %u s, %zu audio packets, %zu video packets, %llu bytes\n", out.c_str(), durationS, na,
                video.size(), static_cast<unsigned long long>(head.size() + payload));
    return 0;
}
