#pragma once
// VeloReader: the demuxer of .velo course media files (AAC audio, optional
// H.264 video), run beside FFmpeg rather than inside its format registry.
//
// Contract for users (the Decoder):
//   Opening. Either hand over an AVIOContext you own (Open(pb)), or a pair of
//   callbacks (OpenCallbacks(opaque, read, seek)): the reader then allocates
//   an AVIOContext with a 128 KiB buffer around them and frees both in
//   Close(). OpenFile(path) is a convenience for tools and tests. The seek
//   callback must answer AVSEEK_SIZE with the full file size when it knows it
//   (the header check then refuses files too short for their index); any
//   other seek sets the read position and may return 0. Open probes the first
//   four bytes ("mp4s", else AVERROR_INVALIDDATA) and reads the header and
//   the whole frame index; it returns 0 or a negative FFmpeg error code
//   (AVERROR_INVALIDDATA for malformed or truncated files, AVERROR_EXIT when
//   the bytes end inside the index and the size is unknown, AVERROR(ENOMEM)
//   when memory runs out, or the byte source's own error). The size the
//   seek callback answers may be more than the bytes there are (a file being
//   streamed answers with its declared size): it only refuses counts, and the
//   index's memory follows the entries read, never the counts.
//   Streams. Format() is an AVFormatContext that only holds the streams (no
//   iformat; never pass it to av_read_frame or avformat_close_input):
//   streams[0] is AAC audio (codec tag "mp4a"), streams[1], when present,
//   H.264 video ("avc1"). Both have time base 1/1000000, start time 0,
//   duration D s in microseconds, avg/r frame rate packets/D, and codecpar
//   with extradata (padded with AV_INPUT_BUFFER_PADDING_SIZE zero bytes),
//   format (sample/pixel format number), ch_layout (UNSPEC order, n channels)
//   and sample_rate, or width/height. Format()->duration = D s in us.
//   Pass codecpar to avcodec_parameters_to_context as for any demuxer.
//   Reading. ReadPacket(pkt) fills pkt (refcounted, padded) with pts = dts in
//   microseconds, stream_index 0/1, flags (AV_PKT_FLAG_KEY except for
//   non-key video frames), pos = the index entry's distance value. It
//   returns AVERROR_EOF at the end, AVERROR(EAGAIN) when the byte source
//   delivered a short count (call again: the same packet is re-read; a short
//   count followed by the source's end of data gives AVERROR_EOF), or
//   the byte source's negative error. Packets come in stored order, which
//   interleaves video among audio so that decode order keeps A/V in sync.
//   Seeking. Seek(stream, t_us, mode): mode 1 backward, 16 forward, anything
//   else nearest; always succeeds, moves only the next packet (bytes are
//   re-positioned by the next ReadPacket). Audio-only files seek to the audio
//   packet holding t. Flush() drops the I/O buffer.
//   Index. AudioEntries()/VideoEntries() expose the AVIndexEntry arrays
//   (pos, timestamp in us, flags = kind, size, min_distance = distance).
//   Not thread-safe: use one reader from one thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

// The reader's state, named after the container's fields.
struct VeloContext {
    int reserved = 0;                      // byte 4 of the header, not interpreted
    int has_video = 0;                     // byte 5 of the header
    AVIndexEntry** order = nullptr;        // file-order list: count references into the stream indexes
    AVIndexEntry* audio_entries = nullptr; // the audio stream's index (Na entries)
    uint32_t count = 0;                    // entries placed in the file-order list
    int32_t current = 0;                   // place of the next packet to read; -1 reads as the end
    int64_t frame_duration = 0;            // d = floor(D * 1e6 / Na), microseconds
    uint64_t seek_window = 0;              // W = floor(Na / D) * 5: audio packets in five seconds
};

class VeloReader {
public:
    using ReadFn = int (*)(void* opaque, uint8_t* buf, int size);
    using SeekFn = int64_t (*)(void* opaque, int64_t offset, int whence);

    static constexpr int kIoBufferSize = 128 * 1024;

    VeloReader();
    ~VeloReader();
    VeloReader(const VeloReader&) = delete;
    VeloReader& operator=(const VeloReader&) = delete;

    // Probe score of the first bytes of a file: 100 for "mp4s", else 0.
    static int Probe(const uint8_t* buf, int size);

    int Open(AVIOContext* pb); // pb stays the caller's
    int OpenCallbacks(void* opaque, ReadFn read, SeekFn seek);
    int OpenFile(const std::string& path);
    int ReadPacket(AVPacket* pkt);
    int Seek(int stream, int64_t timestamp, int mode);
    void Flush();
    // The place in file order of the next packet, and a move back to a place
    // read before (the bytes are re-positioned by the next ReadPacket).
    int32_t Place() const { return m_ctx.current; }
    void SetPlace(int32_t place) { m_ctx.current = place; }
    int Close();

    AVFormatContext* Format() const { return m_format; }
    const VeloContext& Context() const { return m_ctx; }
    uint32_t Duration() const { return m_duration; } // D, whole seconds
    const AVIndexEntry* AudioEntries() const { return m_audio.data(); }
    uint32_t AudioCount() const { return uint32_t(m_audio.size()); }
    const AVIndexEntry* VideoEntries() const { return m_video.data(); }
    uint32_t VideoCount() const { return uint32_t(m_video.size()); }

private:
    int ReadHeader();

    AVFormatContext* m_format = nullptr; // owned; holds the streams only
    AVIOContext* m_pb = nullptr;
    AVIOContext* m_ownedPb = nullptr; // when we allocated it (callbacks or file)
    FILE* m_file = nullptr;           // OpenFile only
    bool m_forceSeek = false;         // after Flush: reposition before the next read
    VeloContext m_ctx;
    uint32_t m_duration = 0;
    std::vector<AVIndexEntry> m_audio, m_video; // the stream indexes, 24 bytes per packet
    std::vector<AVIndexEntry*> m_order;         // backs m_ctx.order, one reference per packet
};
