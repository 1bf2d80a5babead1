#include "media/VeloReader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
}

namespace {

// Largest stored packet size: the index keeps it in a 30-bit signed field.
constexpr uint32_t kMaxStored = (uint32_t(1) << 29) - 1;
// Smallest footprint of one packet in the file: a 1-byte lead, a 1-byte size
// and a 1-byte marker. Bounds the declared counts by the file size before
// anything is allocated.
constexpr uint64_t kMinEntryBytes = 3;
// Index entries reserved before the first is read (24 KiB); the lists grow
// from there as entries arrive.
constexpr uint32_t kFirstReserve = 1024;
constexpr int kReadChunk = 1 << 20;

int FileRead(void* opaque, uint8_t* buf, int size) {
    size_t n = fread(buf, 1, size_t(size), static_cast<FILE*>(opaque));
    if (n == 0) return ferror(static_cast<FILE*>(opaque)) ? AVERROR(EIO) : AVERROR_EOF;
    return int(n);
}

int64_t FileSeek(void* opaque, int64_t offset, int whence) {
    FILE* f = static_cast<FILE*>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat st;
        return fstat(fileno(f), &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
    }
    if (fseeko(f, off_t(offset), whence & ~AVSEEK_FORCE) != 0) return AVERROR(errno);
    return int64_t(ftello(f));
}

AVStream* NewStream(AVFormatContext* fmt, uint32_t duration, uint32_t packets) {
    AVStream* st = avformat_new_stream(fmt, nullptr);
    if (!st) return nullptr;
    st->time_base = AVRational{1, 1000000};
    st->start_time = 0;
    st->duration = int64_t(duration) * 1000000;
    av_reduce(&st->avg_frame_rate.num, &st->avg_frame_rate.den, packets, duration, INT_MAX);
    st->r_frame_rate = st->avg_frame_rate;
    return st;
}

// Reads L bytes of decoder configuration into the stream's extradata, with
// the zeroed padding FFmpeg's decoders may read past the end.
int ReadExtradata(AVIOContext* pb, AVCodecParameters* par, int size) {
    par->extradata = static_cast<uint8_t*>(av_mallocz(size_t(size) + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata) return AVERROR(ENOMEM);
    par->extradata_size = size;
    if (size && avio_read(pb, par->extradata, size) != size)
        return pb->error < 0 ? pb->error : AVERROR_INVALIDDATA;
    return 0;
}

} // namespace

VeloReader::VeloReader() = default;

VeloReader::~VeloReader() {
    Close();
}

int VeloReader::Probe(const uint8_t* buf, int size) {
    return size >= 4 && std::memcmp(buf, "mp4s", 4) == 0 ? AVPROBE_SCORE_MAX : 0;
}

int VeloReader::OpenFile(const std::string& path) {
    Close();
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return AVERROR(errno);
    int err = OpenCallbacks(f, FileRead, FileSeek);
    if (err < 0) {
        fclose(f);
        return err;
    }
    m_file = f;
    return 0;
}

int VeloReader::OpenCallbacks(void* opaque, ReadFn read, SeekFn seek) {
    Close();
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    if (!buffer) return AVERROR(ENOMEM);
    AVIOContext* pb = avio_alloc_context(buffer, kIoBufferSize, 0, opaque, read, nullptr, seek);
    if (!pb) {
        av_free(buffer);
        return AVERROR(ENOMEM);
    }
    int err = Open(pb);
    if (err < 0) {
        av_freep(&pb->buffer);
        avio_context_free(&pb);
        return err;
    }
    m_ownedPb = pb;
    return 0;
}

int VeloReader::Open(AVIOContext* pb) {
    Close();
    m_format = avformat_alloc_context();
    if (!m_format) return AVERROR(ENOMEM);
    m_format->pb = pb;
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    m_pb = pb;

    uint8_t magic[4];
    int n = avio_read(pb, magic, 4);
    int err = n < 0 && n != AVERROR_EOF ? n : Probe(magic, n) ? 0 : AVERROR_INVALIDDATA;
    // The index lists are the only allocations that grow with the file: a
    // failed one fails the open like any other allocation.
    if (!err) {
        try {
            err = ReadHeader();
        } catch (const std::bad_alloc&) {
            err = AVERROR(ENOMEM);
        } catch (const std::length_error&) {
            err = AVERROR(ENOMEM);
        }
    }
    if (err < 0) {
        Close();
        return err;
    }
    return 0;
}

int VeloReader::ReadHeader() {
    AVIOContext* pb = m_pb;
    m_ctx = VeloContext();
    int64_t sought = avio_seek(pb, 4, SEEK_SET); // past the magic the probe checked
    if (sought < 0) return int(sought);
    m_ctx.reserved = avio_r8(pb);
    m_ctx.has_video = avio_r8(pb);
    const uint32_t duration = avio_rb32(pb);
    m_format->start_time = 0;
    m_format->duration = int64_t(duration) * 1000000;

    // Audio track record.
    const uint32_t na = avio_rb32(pb);
    AVStream* audio = NewStream(m_format, duration, na);
    if (!audio) return AVERROR(ENOMEM);
    AVCodecParameters* apar = audio->codecpar;
    apar->codec_type = AVMEDIA_TYPE_AUDIO;
    apar->codec_id = AV_CODEC_ID_AAC;
    apar->codec_tag = MKTAG('m', 'p', '4', 'a');
    apar->format = avio_rb16(pb);
    int err = ReadExtradata(pb, apar, avio_rb16(pb));
    if (err < 0) return err;
    const int channels = avio_rb16(pb);
    apar->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
    apar->ch_layout.nb_channels = channels;
#if FF_API_OLD_CHANNEL_LAYOUT
    // Kept consistent with ch_layout so avcodec_parameters_to_context takes ch_layout.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    apar->channels = channels;
    apar->channel_layout = 0;
#pragma GCC diagnostic pop
#endif
    apar->sample_rate = avio_rb16(pb);

    // Video track record.
    uint32_t nv = 0;
    if (m_ctx.has_video) {
        nv = avio_rb32(pb);
        AVStream* video = NewStream(m_format, duration, nv);
        if (!video) return AVERROR(ENOMEM);
        AVCodecParameters* vpar = video->codecpar;
        vpar->codec_type = AVMEDIA_TYPE_VIDEO;
        vpar->codec_id = AV_CODEC_ID_H264;
        vpar->codec_tag = MKTAG('a', 'v', 'c', '1');
        vpar->format = avio_rb16(pb);
        err = ReadExtradata(pb, vpar, avio_rb16(pb));
        if (err < 0) return err;
        vpar->width = avio_rb16(pb);
        vpar->height = avio_rb16(pb);
    }
    if (avio_feof(pb)) return pb->error < 0 && pb->error != AVERROR_EOF ? pb->error : AVERROR_INVALIDDATA;

    // D and Na divide below; d = 0 would make every audio packet time 0 and
    // the seek division undefined.
    if (duration == 0 || na == 0) return AVERROR_INVALIDDATA;
    m_duration = duration;
    m_ctx.frame_duration = int64_t(duration) * 1000000 / na;
    if (m_ctx.frame_duration == 0) return AVERROR_INVALIDDATA;
    m_ctx.seek_window = uint64_t(na / duration) * 5;

    // Refuse counts the file cannot hold. The size asked of the byte source
    // is what the file will be when whole: a file being streamed answers with
    // the item's declared size, which may be far more than has arrived (or
    // ever will), so it only rejects. Memory follows the entries actually
    // read (below), never the counts: every entry takes at least two bytes
    // of the index, so what is held is bounded by the bytes the index had.
    const uint64_t total = uint64_t(na) + nv;
    // Asked of the callback directly: avio_size() would fall back to a seek
    // to the end, which a byte source that treats every whence as "from the
    // start" would answer wrongly.
    const int64_t fileSize = pb->seek ? pb->seek(pb->opaque, 0, AVSEEK_SIZE) : -1;
    const int64_t here = avio_tell(pb);
    if (total > UINT32_MAX / kMinEntryBytes) return AVERROR_INVALIDDATA;
    if (fileSize > 0 && (fileSize < here || total * kMinEntryBytes > uint64_t(fileSize - here)))
        return AVERROR_INVALIDDATA;
    m_audio.reserve(std::min(na, kFirstReserve));
    m_video.reserve(std::min(nv, kFirstReserve));

    // Frame index. Each entry's distance value starts as its place in the
    // file-order list, which builds the list below without a second pass.
    int64_t t = 0;
    for (uint32_t place = 0; place < total; ++place) {
        const int lead = avio_r8(pb);
        uint32_t size;
        switch (lead >> 4) {
        case 1:
            size = avio_r8(pb);
            break;
        case 2:
            size = avio_rb16(pb);
            break;
        case 3:
            size = avio_rb24(pb);
            break;
        default:
            size = avio_rb32(pb);
            break;
        }
        if (avio_feof(pb)) {
            // The byte source's own failure wins; a complete file of known
            // size that ends inside its index is malformed; otherwise the
            // bytes simply stopped coming.
            if (pb->error < 0 && pb->error != AVERROR_EOF) return pb->error;
            return fileSize > 0 ? AVERROR_INVALIDDATA : AVERROR_EXIT;
        }
        const bool isVideo = (lead & 0x0f) != 0;
        const int kind = lead & 3;
        // A video entry of kind 0 would go out on the audio stream.
        if ((isVideo && kind == 0) || size == 0 || size > kMaxStored) return AVERROR_INVALIDDATA;
        std::vector<AVIndexEntry>& entries = isVideo ? m_video : m_audio;
        if (entries.size() == (isVideo ? nv : na))
            return AVERROR_INVALIDDATA; // more entries of this track than declared
        AVIndexEntry e{};
        e.timestamp = t;
        e.flags = kind;
        e.size = int(size);
        e.min_distance = int(place);
        entries.push_back(e);
        if (!isVideo) t += m_ctx.frame_duration;
    }
    m_audio.shrink_to_fit();
    m_video.shrink_to_fit();

    m_order.assign(total, nullptr);
    for (AVIndexEntry& e : m_audio)
        m_order[size_t(e.min_distance)] = &e;
    for (AVIndexEntry& e : m_video)
        m_order[size_t(e.min_distance)] = &e;
    m_ctx.order = m_order.data();
    m_ctx.audio_entries = m_audio.data();
    m_ctx.count = uint32_t(total);

    // Packets follow the index back to back.
    uint64_t pos = uint64_t(avio_tell(pb));
    for (AVIndexEntry* e : m_order) {
        e->pos = int64_t(pos);
        pos += uint32_t(e->size);
    }
    if (pos > UINT32_MAX || (fileSize > 0 && pos > uint64_t(fileSize)))
        return AVERROR_INVALIDDATA; // payload longer than the file: truncated

    // Video distance: entries strictly between this one and the next key
    // frame (kind 2), or to the end when none follows.
    int v = 0;
    for (size_t k = m_video.size(); k-- > 0;) {
        m_video[k].min_distance = v;
        v = (m_video[k].flags & 3) == 2 ? 0 : v + 1;
    }
    return 0;
}

int VeloReader::ReadPacket(AVPacket* pkt) {
    if (!m_pb || uint32_t(m_ctx.current) >= m_ctx.count) return AVERROR_EOF;
    const AVIndexEntry* e = m_ctx.order[m_ctx.current];
    AVIOContext* pb = m_pb;
    // After a failed read FFmpeg's I/O context stays at end of data until it is
    // seeked, even at the right position; reposition then too, or the same
    // packet would fail forever.
    if (m_forceSeek || avio_tell(pb) != e->pos || pb->eof_reached || pb->error) {
        pb->error = 0;
        pb->eof_reached = 0; // else a read-through seek stops at once
        int64_t r = avio_seek(pb, e->pos, SEEK_SET);
        if (r != e->pos) {
            // A short distance forward is read through with the read callback,
            // and a failure there comes back as the end of data; the source's
            // own error (try again, a failed download) is what happened.
            if (r < 0 && pb->error < 0 && pb->error != AVERROR_EOF) return pb->error;
            return r < 0 ? int(r) : AVERROR(EAGAIN);
        }
        m_forceSeek = false;
    }
    // Large packets grow chunk by chunk as their bytes arrive, so a header
    // that claims a huge packet in a short stream never allocates its claim.
    const int size = e->size;
    int err = av_new_packet(pkt, std::min(size, kReadChunk));
    if (err < 0) return err;
    int have = 0;
    for (;;) {
        const int want = pkt->size - have;
        const int got = avio_read(pb, pkt->data + have, want);
        if (got > 0) have += got;
        if (got != want) {
            av_packet_unref(pkt);
            if (got < 0 && have == 0) return got;
            // A short count is retried, unless the source said the data
            // ended: a file cut inside a packet would be retried for ever.
            const bool ended = pb->eof_reached && (pb->error == 0 || pb->error == AVERROR_EOF);
            return ended ? AVERROR_EOF : AVERROR(EAGAIN);
        }
        if (have == size) break;
        err = av_grow_packet(pkt, std::min(size - have, kReadChunk));
        if (err < 0) {
            av_packet_unref(pkt);
            return err;
        }
    }
    ++m_ctx.current;
    const int kind = e->flags & 3;
    const uint8_t marker = pkt->data[0];
    pkt->data += 1; // the buffer keeps its own start; padding stays zeroed
    pkt->size = size - 1;
    pkt->stream_index = kind == 0 ? 0 : 1;
    pkt->pts = pkt->dts = e->timestamp;
    pkt->flags = (kind != 1 ? AV_PKT_FLAG_KEY : 0) | marker;
    pkt->pos = e->min_distance;
    return 0;
}

int VeloReader::Seek(int /*stream*/, int64_t timestamp, int mode) {
    if (!m_pb || m_audio.empty()) return 0;
    const int64_t na = int64_t(m_audio.size());
    int64_t k = timestamp > 0 ? timestamp / m_ctx.frame_duration : 0;
    if (k > na - 1) k = na - 1;
    if (!m_ctx.has_video) {
        m_ctx.current = int32_t(k);
        return 0;
    }
    const int64_t count = m_ctx.count;
    const int64_t j = m_audio[size_t(k)].min_distance;
    int64_t b = j;
    while (b >= 0 && (m_order[size_t(b)]->flags & 3) != 2)
        --b;
    int64_t i = j;
    while (i < count && (m_order[size_t(i)]->flags & 3) != 2)
        ++i;
    const int64_t current = m_ctx.current;
    const int64_t w = int64_t(m_ctx.seek_window);
    int64_t c;
    if (mode == 1)
        c = i < current - w ? i : b;
    else if (mode == 16)
        c = b > current + w ? b : i;
    else
        c = i - j > j - b ? b : i; // a tie goes forward
    int64_t next;
    if (c == -1)
        next = i;
    else if (count >= 100 && c > count - 100)
        next = b; // never land within the last 100 entries
    else
        next = c;
    m_ctx.current = int32_t(next);
    return 0;
}

void VeloReader::Flush() {
    if (!m_pb) return;
    // Forget the buffered bytes; the next read fetches from the byte source.
    m_pb->buf_ptr = m_pb->buf_end = m_pb->buffer;
    m_forceSeek = true;
}

int VeloReader::Close() {
    if (m_format) {
        m_format->pb = nullptr;
        avformat_free_context(m_format);
        m_format = nullptr;
    }
    if (m_ownedPb) {
        av_freep(&m_ownedPb->buffer);
        avio_context_free(&m_ownedPb);
    }
    if (m_file) {
        fclose(m_file);
        m_file = nullptr;
    }
    m_pb = nullptr;
    m_forceSeek = false;
    m_ctx = VeloContext();
    m_duration = 0;
    // Given back, not only emptied: a failed open keeps no index memory.
    std::vector<AVIndexEntry>().swap(m_audio);
    std::vector<AVIndexEntry>().swap(m_video);
    std::vector<AVIndexEntry*>().swap(m_order);
    return 0;
}
