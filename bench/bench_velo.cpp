// bench_velo: the .velo reader on a one-hour 720p file against FFmpeg's own
// MP4 demuxer reading the same packets. Prints figures; judges nothing.
//
//   bench_velo [WORK_DIR]
//
// Makes (once, cached in WORK_DIR) a 10 s 720p H.264 + AAC clip with ffmpeg,
// loops it to one hour without re-encoding, and packs that with velo.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "media/AvHolders.h"
#include "media/VeloReader.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// An empty file counts as missing, so an interrupted step that left zero bytes behind is run
// again.
bool Exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && st.st_size > 0;
}

int64_t FileSize(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
}

// True only when the shell reports exit status 0. The flush puts the command line out before the
// child's own output, even when stdout is a buffered pipe.
bool Run(const std::string& cmd) {
    std::printf("$ %s\n", cmd.c_str());
    std::fflush(stdout);
    return std::system(cmd.c_str()) == 0;
}

// Resident memory from the kernel's status text. atol skips the blanks after the six-character
// label and stops at the unit; 0 means that the file or the line was not there.
long RssKiB() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0) kib = std::atol(line + 6);
    std::fclose(f);
    return kib;
}

// avformat_close_input wants the address of a pointer, which it sets to null. Here that is the
// local parameter, while unique_ptr clears its own copy.
struct InputClose {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputClose>;

// On failure avformat_open_input leaves nothing to free, so raw is wrapped only after success.
InputPtr OpenMp4(const std::string& path) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return nullptr;
    return InputPtr(raw);
}

} // namespace

int main(int argc, char** argv) {
    av_log_set_level(AV_LOG_ERROR);
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = argc > 1 ? argv[1] : std::string(tmp ? tmp : "/tmp") + "/tarsilo-bench-velo";
    Run("mkdir -p '" + dir + "'");
    const std::string clip = dir + "/clip720.mp4", mp4 = dir + "/hour720.mp4", velo = dir + "/hour720.velo";
    if (!Exists(clip) &&
        !Run("ffmpeg -v error -y -f lavfi -i testsrc2=s=1280x720:r=30:d=10 -f lavfi -i sine=f=440:d=10 "
             "-c:v libx264 -preset veryfast -b:v 1500k -bf 3 -g 60 -pix_fmt yuv420p -c:a aac -b:a 128k '" +
             clip + "'"))
        return 1;
    // -stream_loop counts the repeats after the first pass: 359 + 1 passes of 10 s make 3600 s.
    if (!Exists(mp4) && !Run("ffmpeg -v error -y -stream_loop 359 -i '" + clip + "' -c copy '" + mp4 + "'"))
        return 1;
    if (!Exists(velo) && !Run(std::string("'") + VELO_EXE + "' pack '" + mp4 + "' '" + velo + "'")) return 1;
    std::printf("\nfiles: %s %.1f MB, %s %.1f MB\n", mp4.c_str(), FileSize(mp4) / 1e6, velo.c_str(),
                FileSize(velo) / 1e6);

    // Index load: open (probe, header, whole frame index).
    const int opens = 5;
    // Starts above any real open time, so the first run replaces it. The minimum keeps the run
    // least disturbed by a cold cache or other processes.
    double veloOpen = 1e9, movOpen = 1e9;
    long rssBefore = RssKiB(), rssAfter = 0;
    uint32_t packets = 0;
    for (int i = 0; i < opens; ++i) {
        auto t0 = Clock::now();
        VeloReader reader;
        if (reader.OpenFile(velo) < 0) {
            std::fprintf(stderr, "cannot open %s\n", velo.c_str());
            return 1;
        }
        veloOpen = std::min(veloOpen, Since(t0));
        // Taken while the reader is still in scope, so its index is counted, and after the clock
        // was read, so it adds nothing to the open time.
        rssAfter = std::max(rssAfter, RssKiB());
        packets = reader.Context().count;
    }
    for (int i = 0; i < opens; ++i) {
        auto t0 = Clock::now();
        InputPtr in = OpenMp4(mp4);
        if (!in) return 1;
        // The clock is read before in goes out of scope, so closing the file is not timed.
        movOpen = std::min(movOpen, Since(t0));
    }
    std::printf("\n%-34s %14s %14s\n", "", "velo reader", "ffmpeg mov");
    std::printf("%-34s %11.2f ms %11.2f ms\n", "open incl. index (best of 5)", veloOpen * 1e3, movOpen * 1e3);
    std::printf("%-34s %14u\n", "packets in the index", packets);
    // The sizes in the label are fixed text; the product uses sizeof from this build. With 24 and
    // 8 bytes, 100000 packets give 3.2 MB.
    std::printf("%-34s %11.2f MB   (%u x (24 + 8) bytes)\n", "index memory, computed",
                packets * double(sizeof(AVIndexEntry) + sizeof(void*)) / 1e6, packets);
    std::printf("%-34s %11.2f MB\n", "RSS growth while open", (rssAfter - rssBefore) / 1024.0);

    // Sequential read of every packet.
    PacketPtr pkt(av_packet_alloc());
    double veloRead, movRead;
    long veloPackets = 0, movPackets = 0;
    {
        VeloReader reader;
        reader.OpenFile(velo);
        // Started after the open, which was measured above, so that only reading counts.
        auto t0 = Clock::now();
        while (reader.ReadPacket(pkt.get()) == 0) {
            ++veloPackets;
            av_packet_unref(pkt.get());
        }
        veloRead = Since(t0);
    }
    {
        InputPtr in = OpenMp4(mp4);
        auto t0 = Clock::now();
        while (av_read_frame(in.get(), pkt.get()) == 0) {
            ++movPackets;
            // The same packet is used for every read, so its data must be released before the next
            // one fills it.
            av_packet_unref(pkt.get());
        }
        movRead = Since(t0);
    }
    std::printf("%-34s %14ld %14ld\n", "packets read", veloPackets, movPackets);
    std::printf("%-34s %11.0f k/s %11.0f k/s\n", "read rate (file in page cache)",
                veloPackets / veloRead / 1e3, movPackets / movRead / 1e3);

    // Seeks to random times, each followed by reading the landing packet.
    const int seeks = 500;
    // A fixed seed gives the same targets on every run, and both readers get the same list.
    std::mt19937 rng(42);
    std::vector<int64_t> targets(seeks);
    // Whole seconds from 0 to 3589, in microseconds, which keeps every target at least 10 s before
    // the end of the hour.
    for (int64_t& t : targets)
        t = int64_t(rng() % 3590) * 1000000;
    double veloSeek, movSeek;
    {
        VeloReader reader;
        reader.OpenFile(velo);
        auto t0 = Clock::now();
        for (int64_t t : targets) {
            reader.Seek(1, t, 0);
            reader.ReadPacket(pkt.get());
            av_packet_unref(pkt.get());
        }
        veloSeek = Since(t0);
    }
    {
        InputPtr in = OpenMp4(mp4);
        int vi = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        AVRational tb = in->streams[vi]->time_base;
        auto t0 = Clock::now();
        for (int64_t t : targets) {
            // Seeking by stream index needs the time in that stream's own units: at a time base of
            // 1/15360, 2000000 us becomes 30720. The backward flag lands on a key frame at or
            // before the target.
            av_seek_frame(in.get(), vi, av_rescale_q(t, AVRational{1, 1000000}, tb), AVSEEK_FLAG_BACKWARD);
            av_read_frame(in.get(), pkt.get());
            av_packet_unref(pkt.get());
        }
        movSeek = Since(t0);
    }
    // The mean per seek, not the best: 0.05 s in total over 500 seeks prints as 100.0 us.
    std::printf("%-34s %11.1f us %11.1f us\n", "seek + first packet (500 random)", veloSeek / seeks * 1e6,
                movSeek / seeks * 1e6);
    return 0;
}
