// The .velo reader and the velo packer: hand-made byte fixtures for the
// header, index, packet and seek rules; clips made by ffmpeg at test time,
// packed with velo, read back, decoded with libavcodec and checked for A/V sync.
#include "TestMain.h"
#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "media/AvHolders.h"
#include "media/VeloReader.h"

// Bytes this process holds from operator new (every std::vector's memory),
// and the most it held at once since the last ResetPeak.
namespace heap {
// Both counters are atomic because operator new may be called from several threads. They count the
// sizes the allocator really reserved, not the sizes asked for.
std::atomic<long long> held{0}, peak{0};
void Add(void* p) {
    // held += returns the new total of this very addition, so two threads adding at once each
    // compare their own total with the peak.
    const long long now = held += (long long)malloc_usable_size(p);
    long long top = peak;
    // A failed exchange loads the current peak into top, so the loop ends as soon as another
    // thread has stored a peak at least as high as now.
    while (now > top && !peak.compare_exchange_weak(top, now)) {
    }
}
// Backs the replaced operator new. malloc(0) may return null, which would look like a failed
// allocation, so a request for 0 bytes asks for 1.
void* Allocate(size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    Add(p);
    return p;
}
// The usable size is read before free, since the block may not be examined afterwards. Null
// returns early because delete on a null pointer is legal.
void Release(void* p) {
    if (!p) return;
    held -= (long long)malloc_usable_size(p);
    std::free(p);
}
// Starts a new measurement: the peak drops to what is held now, so a later peak minus the held
// value noted beforehand is the extra memory of the code between.
void ResetPeak() {
    peak = held.load();
}
} // namespace heap

// Replaces the global operator for the whole test program. The new and delete forms below have to
// stay together: a block counted on allocation but released past Release would leave held too high
// for good.
void* operator new(size_t n) {
    return heap::Allocate(n);
}
void* operator new[](size_t n) {
    return heap::Allocate(n);
}
void operator delete(void* p) noexcept {
    heap::Release(p);
}
void operator delete[](void* p) noexcept {
    heap::Release(p);
}
// Compilers with sized deallocation call this form. The size passed in is ignored, because Add
// counted the usable size, which can be larger.
void operator delete(void* p, size_t) noexcept {
    heap::Release(p);
}
void operator delete[](void* p, size_t) noexcept {
    heap::Release(p);
}

namespace {

// --- byte fixtures ------------------------------------------------------------

struct Entry {
    // The high nibble gives the width of the size field: 1, 2 or 3 bytes, anything else means 4. A
    // low nibble of 0 is audio, any other value is video, with the kind in its lowest two bits. So
    // 0x31 is kind-1 video with a 3-byte size.
    uint8_t lead;
    uint32_t size; // stored size S (marker byte included)
    // First stored byte of the packet, in front of its data. packetFields shows it merged into the
    // packet's flags: 1 makes a kind-1 packet a key packet, 2 marks a packet corrupt.
    uint8_t marker = 0;
};

// Describes a file for Build. The declared counts and the video flag can be set apart from the
// entries, which is how the tests make headers that contradict their index.
struct Fixture {
    uint32_t duration = 2;
    // These two are read only when autoCount is false; otherwise Build replaces them with the
    // counted entries.
    uint32_t na = 0, nv = 0; // declared counts; 0 with autoCount means "count the entries"
    bool autoCount = true;
    int hasVideo = -1; // -1: from the entries
    QVector<Entry> entries;
};

// Appends the lowest width bytes of v, highest byte first: 300 with width 4 gives 00 00 01 2c.
// Higher bytes are dropped silently, so the caller picks a width that fits. A width above 4 would
// shift a 32-bit value too far.
void Put(QByteArray& b, uint32_t v, int width) {
    for (int i = width - 1; i >= 0; --i)
        b.append(char(v >> (8 * i)));
}

// Writes the header, then the whole index, then the packets in the same order as the index.
// payloadStart receives the offset of the first packet. The header takes 24 bytes, or 39 with the
// video record, and tests that cut a file rely on this layout.
QByteArray Build(const Fixture& f, int* payloadStart = nullptr) {
    uint32_t na = 0, nv = 0;
    for (const Entry& e : f.entries)
        ((e.lead & 0x0f) ? nv : na)++;
    // The declared counts replace the counted ones before the video flag is derived, so a fixture
    // with nv = 0 also loses its video record unless hasVideo forces it.
    if (!f.autoCount) na = f.na, nv = f.nv;
    const bool video = f.hasVideo >= 0 ? f.hasVideo : nv > 0;
    QByteArray b("mp4s");
    b.append(char(7));
    b.append(char(video ? 1 : 0));
    Put(b, f.duration, 4);
    Put(b, na, 4);
    Put(b, 8, 2);
    Put(b, 2, 2);
    b.append("\x12\x10", 2);
    Put(b, 2, 2);
    Put(b, 44100, 2);
    if (video) {
        Put(b, nv, 4);
        Put(b, 0, 2);
        Put(b, 3, 2);
        b.append("\x01\x64\x00", 3);
        Put(b, 320, 2);
        Put(b, 240, 2);
    }
    // The index has one entry per packet in file order, audio and video mixed. Each is the lead
    // byte followed by the size in the width that the lead byte names.
    for (const Entry& e : f.entries) {
        b.append(char(e.lead));
        const int w = e.lead >> 4;
        Put(b, e.size, w >= 1 && w <= 3 ? w : 4);
    }
    if (payloadStart) *payloadStart = b.size();
    // The marker byte is part of the stored size, so size 4 writes the marker and three letters.
    // The letter follows the place in the file: the third packet holds "ccc", which lets a test
    // see which packet it was given.
    for (int i = 0; i < f.entries.size(); ++i) {
        b.append(char(f.entries[i].marker));
        b.append(QByteArray(int(f.entries[i].size) - 1, char('a' + i % 26)));
    }
    return b;
}

// Layout letters: A audio, K video kind 2, v kind 1, k kind 3. Every packet
// stores 4 bytes.
Fixture Layout(const QString& layout, uint32_t duration) {
    Fixture f;
    f.duration = duration;
    for (QChar c : layout) {
        // The high nibble 1 gives each entry a 1-byte size, so an index entry takes exactly 2
        // bytes. Tests that cut or replace entries count on that. A letter other than A, K and v
        // falls through to kind 3.
        uint8_t lead = c == 'A' ? 0x10 : c == 'K' ? 0x12 : c == 'v' ? 0x11 : 0x13;
        f.entries.append({lead, 4});
    }
    return f;
}

// An in-memory byte source behind the reader's callbacks.
struct MemSource {
    // The tests fill this struct by position as {data, pos, reportSize}, so these three fields
    // have to stay first and in this order.
    QByteArray data;
    int64_t pos = 0;
    bool reportSize = true;
    int64_t eagainAt = -1; // the first read at or past this offset fails with EAGAIN once
    int failCode = AVERROR(EAGAIN); // what that read returns
    int64_t declaredSize = -1; // answered for the size instead of the data's, as a file being streamed does

    // Serves bytes from pos on and can fail once at a chosen offset. The failure switches itself
    // off before returning, so the same read succeeds when repeated.
    static int Read(void* opaque, uint8_t* buf, int n) {
        auto* s = static_cast<MemSource*>(opaque);
        if (s->eagainAt >= 0 && s->pos >= s->eagainAt) {
            s->eagainAt = -1;
            return s->failCode;
        }
        int64_t end = s->data.size();
        // A read that would cross the failing offset stops just short of it. The bytes before it
        // still arrive, and the failure comes at exactly that byte, whatever buffer size the
        // caller uses.
        if (s->eagainAt >= 0) end = std::min(end, s->eagainAt);
        const int64_t left = end - s->pos;
        // left is negative when a seek went past the end, so the test is for 0 or less and not
        // just for 0.
        if (left <= 0) return AVERROR_EOF;
        n = int(std::min<int64_t>(n, left));
        memcpy(buf, s->data.constData() + s->pos, size_t(n));
        s->pos += n;
        return n;
    }
    // Answers a size query with an error when reportSize is off, with declaredSize when that is
    // set, and otherwise with the real length. Other calls only move pos, without a range check;
    // Read then reports the end.
    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* s = static_cast<MemSource*>(opaque);
        if (whence == AVSEEK_SIZE)
            return !s->reportSize ? AVERROR(ENOSYS) : s->declaredSize >= 0 ? s->declaredSize : s->data.size();
        s->pos = offset; // like the byte source: any whence is from the start, 0 returned
        return 0;
    }
};

// The reader gets the address of src and not a copy, so src has to stay alive and in place while
// the reader reads.
int OpenMem(VeloReader& reader, MemSource& src) {
    return reader.OpenCallbacks(&src, &MemSource::Read, &MemSource::Seek);
}

// --- media helpers ------------------------------------------------------------

bool RunProcess(const QString& program, const QStringList& args, QString* err = nullptr,
                int* code = nullptr) {
    // Returns true only for a normal exit with code 0. err receives the error output followed by
    // the standard output, so tests also use it to read what a command printed.
    QProcess p;
    p.start(program, args);
    // waitForFinished is also false when the program could not be started. In that case, or after
    // the 5 minutes, err and code keep their old values.
    if (!p.waitForFinished(300000)) return false;
    if (err) *err = QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput());
    // Set before the success test, so a caller expecting a failure can still check the exit code,
    // as toolCommands does for code 1.
    if (code) *code = p.exitCode();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool Ffmpeg(const QStringList& args) {
    // -y overwrites an existing output without asking; a question would leave the test waiting for
    // input that never comes.
    return RunProcess("ffmpeg", QStringList{"-v", "error", "-y"} + args);
}

struct InputClose {
    // avformat_close_input wants the address of the pointer, frees the context and nulls that
    // pointer. Here it nulls the local copy f, which is enough because the unique_ptr is giving
    // the pointer up anyway.
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};

// The source's packets, per stream type, as FFmpeg's own demuxer gives them.
bool SourcePackets(const QString& path, QVector<QByteArray>* audio, QVector<QByteArray>* video) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr) < 0) return false;
    // Ownership starts only after a successful open, because avformat_open_input frees the context
    // itself when it fails.
    std::unique_ptr<AVFormatContext, InputClose> in(raw);
    PacketPtr pkt(av_packet_alloc());
    while (av_read_frame(in.get(), pkt.get()) >= 0) {
        const AVMediaType type = in->streams[pkt->stream_index]->codecpar->codec_type;
        // The bytes are copied, since the packet's buffer is released at the end of the round.
        // Packets of other stream types are left out of both lists.
        QByteArray bytes(reinterpret_cast<const char*>(pkt->data), pkt->size);
        if (type == AVMEDIA_TYPE_AUDIO)
            audio->append(bytes);
        else if (type == AVMEDIA_TYPE_VIDEO)
            video->append(bytes);
        av_packet_unref(pkt.get());
    }
    return true;
}

// Returns null when there is no decoder, when the parameters are refused or when opening fails, so
// callers check the result before decoding.
CodecContextPtr OpenDecoder(const AVCodecParameters* par) {
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) return nullptr;
    CodecContextPtr ctx(avcodec_alloc_context3(codec));
    if (avcodec_parameters_to_context(ctx.get(), par) < 0) return nullptr;
    // Has to be set before avcodec_open2. Frame threading would hold back extra frames, and
    // avSync, which takes one frame per packet, would then measure the flashes late.
    ctx->thread_count = 1;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return nullptr;
    return ctx;
}

// Averages the first plane, one byte per pixel, so it suits 8-bit planar formats like the yuv420p
// clips here. Rows lie linesize bytes apart, which can be more than the width.
double MeanLuma(const AVFrame* f) {
    double sum = 0;
    for (int y = 0; y < f->height; ++y)
        for (int x = 0; x < f->width; ++x)
            sum += f->data[0][y * f->linesize[0] + x];
    return sum / (f->width * f->height);
}

} // namespace

// Tests the reader first on byte fixtures and then on packed clips. Qt Test runs initTestCase
// before the other slots and calls a slot once per row of its matching _data slot. The clips made
// in initTestCase are shared by the later tests, so a test has to write its own output under
// another name.
class TestVelo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void probe();
    void malformedHeaders_data();
    void malformedHeaders();
    void payloadCutWithUnknownSize();
    void countsBeyondTheBytesRead_data();
    void countsBeyondTheBytesRead();
    void indexEntries();
    void packetFields();
    void timestampsAndPositions();
    void distances();
    void eagainRereadsSamePacket_data();
    void eagainRereadsSamePacket();
    void seek_data();
    void seek();
    void seekReadThroughKeepsSourceError_data();
    void seekReadThroughKeepsSourceError();

    void packRefusesOtherCodecs_data();
    void packRefusesOtherCodecs();
    void packedHeader();
    void packetsRoundTrip();
    void packetsDecode();
    void packedSeeksLandOnKeyFrames();
    void keyFrameKinds();
    void avSync_data();
    void avSync();
    void truncatedPackedFiles();
    void toolCommands();

private:
    QString Clip(const QString& name) const { return m_dir.filePath(name); }
    bool Pack(const QString& in, const QString& out, QString* err = nullptr, const QStringList& extra = {});

    // Holds the generated clips and is removed with its contents when the test object goes away.
    QTemporaryDir m_dir;
};

// Runs the packer as a separate program, so a false result can mean that it refused the input,
// crashed or could not be started. The text in err tells these apart.
bool TestVelo::Pack(const QString& in, const QString& out, QString* err, const QStringList& extra) {
    return RunProcess(VELO_EXE, QStringList{"pack", in, out} + extra, err);
}

void TestVelo::initTestCase() {
    QVERIFY(m_dir.isValid());
    // 10 s, H.264 High with B-frames, AAC-LC; a white frame and a 1 kHz beep
    // start together at 1, 3, 5, 7 and 9 s.
    const QString video = "color=c=black:s=160x120:r=25:d=10,"
                          "drawbox=x=0:y=0:w=iw:h=ih:c=white:t=fill:enable='eq(mod(n\\,50)\\,25)'";
    // The tone sounds from 1 to 2 s, from 3 to 4 s and so on, with a full second of silence
    // between. avSync needs more than half a second of quiet to recognise a new beep.
    const QString audio = "aevalsrc='if(lt(mod(t\\,2)\\,1)\\,0\\,0.5*sin(2*PI*1000*t))':s=44100:d=10";
    // -g 50 puts a key frame at least every 50 frames, which is 2 s at 25 frames per second.
    // packedSeeksLandOnKeyFrames bases its tolerance on this.
    QVERIFY(Ffmpeg({"-f",       "lavfi",   "-i",         video,  "-f",   "lavfi", "-i",          audio,
                    "-c:v",     "libx264", "-profile:v", "high", "-bf",  "3",     "-g",          "50",
                    "-pix_fmt", "yuv420p", "-c:a",       "aac",  "-b:a", "96k",   Clip("av.mp4")}));
    // Copies the encoded streams without encoding again, so both containers hold the same pictures
    // and sound but carry their times in their own way.
    QVERIFY(Ffmpeg({"-i", Clip("av.mp4"), "-c", "copy", Clip("av.mkv")}));
    QVERIFY(Ffmpeg({"-f", "lavfi", "-i", "sine=f=440:d=4", "-c:a", "aac", Clip("a.m4a")}));
    QVERIFY(Pack(Clip("av.mp4"), Clip("av.velo")));
    QVERIFY(Pack(Clip("av.mkv"), Clip("avmkv.velo")));
    QVERIFY(Pack(Clip("a.m4a"), Clip("a.velo")));
}

// --- reader rules on fixtures ---------------------------------------------------

void TestVelo::probe() {
    // The four magic bytes decide, and what follows them does not matter. With 3 bytes there is
    // too little to compare, so the answer is 0.
    QCOMPARE(VeloReader::Probe(reinterpret_cast<const uint8_t*>("mp4sXYZ"), 7), 100);
    QCOMPARE(VeloReader::Probe(reinterpret_cast<const uint8_t*>("mp4a"), 4), 0);
    QCOMPARE(VeloReader::Probe(reinterpret_cast<const uint8_t*>("mp4"), 3), 0);
    // Chosen by content whatever the name.
    QFile::copy(Clip("a.velo"), Clip("audio.mp4"));
    VeloReader reader;
    QCOMPARE(reader.OpenFile(Clip("audio.mp4").toStdString()), 0);
    // The same reader is used again after a successful open, and an ordinary MP4 audio file has to
    // be refused although the previous file was accepted.
    QCOMPARE(reader.OpenFile(Clip("a.m4a").toStdString()), AVERROR_INVALIDDATA);
}

void TestVelo::malformedHeaders_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("reportSize");
    QTest::addColumn<int>("expected");

    const Fixture good = Layout("AKAvA", 2);
    const QByteArray ok = Build(good);
    QTest::newRow("valid") << ok << true << 0;
    QTest::newRow("valid, size unknown") << ok << false << 0;
    QTest::newRow("empty file") << QByteArray() << true << AVERROR_INVALIDDATA;
    QTest::newRow("other magic") << QByteArray("mp4a").append(ok.mid(4)) << true << AVERROR_INVALIDDATA;

    Fixture f = good;
    f.duration = 0;
    QTest::newRow("D = 0") << Build(f) << true << AVERROR_INVALIDDATA;
    f = good;
    f.autoCount = false, f.na = 0, f.nv = 2;
    QTest::newRow("Na = 0") << Build(f) << true << AVERROR_INVALIDDATA;
    // 1 s is 1,000,000 microseconds, and divided among 1,000,001 audio packets that rounds down to
    // 0 each. The size is left unknown so that the count cannot be refused for exceeding the file
    // first.
    f = Layout("AAA", 1);
    f.autoCount = false, f.na = 1000001, f.nv = 0;
    QTest::newRow("packet duration 0") << Build(f) << false << AVERROR_INVALIDDATA;
    f = good;
    // The fixture has three audio and two video entries. Declared as 2 and 3, the total of 5 still
    // matches, and the third audio entry is the one too many.
    f.autoCount = false, f.na = 2, f.nv = 3; // same total, one audio entry too many
    QTest::newRow("audio entries overfull") << Build(f) << true << AVERROR_INVALIDDATA;
    f.na = 4, f.nv = 1;
    QTest::newRow("video entries overfull") << Build(f) << true << AVERROR_INVALIDDATA;
    f = Layout("AAKA", 2);
    // The header then has no video record and declares 3 packets. The third index entry is the K,
    // a video packet for a track that does not exist.
    f.hasVideo = 0; // audio-only header with a video entry
    QTest::newRow("video entry without video track") << Build(f) << true << AVERROR_INVALIDDATA;
    f = good;
    // Nibble 1 still gives a 1-byte size, and the low nibble is not 0, so the entry counts as
    // video; its lowest two bits are 0, which is no kind.
    f.entries[1].lead = 0x14; // low nibble 4: video with kind 0
    QTest::newRow("video entry of kind 0") << Build(f) << true << AVERROR_INVALIDDATA;
    f = good;
    // A stored size includes the marker byte, so the smallest possible packet has size 1 and 0
    // describes nothing.
    f.entries[2] = {0x10, 0};
    QTest::newRow("stored size 0") << Build(f).append(char(0)) << true << AVERROR_INVALIDDATA;
    // The first Build only finds where the payload starts. Going back 2 bytes removes the single
    // index entry, and lead byte 0x40 with a 4-byte size of 0x20000000 takes its place. One less,
    // 0x1fffffff, is accepted in payloadCutWithUnknownSize, so this row marks the limit.
    int oneEntry = 0;
    Build(Layout("A", 1), &oneEntry);
    QTest::newRow("stored size 2^29")
        << Build(Layout("A", 1)).left(oneEntry - 2).append("\x40\x20\x00\x00\x00", 5) << false
        << AVERROR_INVALIDDATA;
    f = good;
    // The two counts add up to 4,294,967,294, which still fits 32 bits, so the total is refused
    // for being larger than the file and not because the sum wrapped round.
    f.autoCount = false, f.na = 0x7fffffff, f.nv = 0x7fffffff;
    QTest::newRow("counts beyond the file") << Build(f) << true << AVERROR_INVALIDDATA;

    int payload = 0;
    const QByteArray full = Build(good, &payload);
    // 20 bytes end inside the 24 bytes up to the end of the audio record, so neither the track
    // description nor the index is complete.
    QTest::newRow("cut in the track record") << full.left(20) << true << AVERROR_INVALIDDATA;
    // Index entries take 2 bytes here, so 3 bytes less removes the last entry and half of the one
    // before. With a known size this is invalid data; without one, the next row, the source
    // running dry gives AVERROR_EXIT.
    QTest::newRow("cut in the index") << full.left(payload - 3) << true << AVERROR_INVALIDDATA;
    QTest::newRow("cut in the index, size unknown") << full.left(payload - 3) << false << AVERROR_EXIT;
    QTest::newRow("cut in the payload") << full.left(full.size() - 2) << true << AVERROR_INVALIDDATA;
}

void TestVelo::malformedHeaders() {
    QFETCH(QByteArray, file);
    QFETCH(bool, reportSize);
    QFETCH(int, expected);
    MemSource src{file, 0, reportSize};
    VeloReader reader;
    QCOMPARE(OpenMem(reader, src), expected);
    PacketPtr pkt(av_packet_alloc());
    if (expected < 0) {
        // A caller may go on using the reader after a failed open: reading reports the end, and
        // there is no format context left over from the attempt.
        QCOMPARE(reader.ReadPacket(pkt.get()), AVERROR_EOF); // nothing of a failed open survives
        QVERIFY(!reader.Format());
    } else {
        int n = 0;
        while (reader.ReadPacket(pkt.get()) == 0) {
            av_packet_unref(pkt.get());
            ++n;
        }
        // Both valid rows use the layout AKAvA with its five packets. A valid row with another
        // layout would need its own expected count.
        QCOMPARE(n, 5);
    }
}

void TestVelo::payloadCutWithUnknownSize() {
    // Without a size the header cannot tell; the packet cut short ends the
    // stream instead of being retried for ever.
    const QByteArray full = Build(Layout("AKAvA", 2));
    // The last packet keeps 2 of its 4 bytes. The four before it are whole and have to be
    // delivered normally.
    MemSource src{full.left(full.size() - 2), 0, false};
    VeloReader reader;
    QCOMPARE(OpenMem(reader, src), 0);
    PacketPtr pkt(av_packet_alloc());
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(reader.ReadPacket(pkt.get()), 0);
        av_packet_unref(pkt.get());
    }
    QCOMPARE(reader.ReadPacket(pkt.get()), AVERROR_EOF);

    // A packet claiming 500 MiB in a stream that has a few bytes left.
    int ps = 0;
    const QByteArray small = Build(Layout("AA", 1), &ps);
    // The second index entry is replaced by one with a 4-byte size of 0x1fffffff, one below the
    // refused 2^29. The header is therefore accepted, and the shortage shows only when the packet
    // is read: 4 bytes are left for it.
    const QByteArray claim = small.left(ps - 2) + QByteArray("\x40\x1f\xff\xff\xff", 5) + small.mid(ps);
    MemSource src2{claim, 0, false};
    // Opening again on the same reader has to drop the end-of-stream state that the first source
    // left behind.
    QCOMPARE(OpenMem(reader, src2), 0);
    QCOMPARE(reader.ReadPacket(pkt.get()), 0);
    av_packet_unref(pkt.get());
    QCOMPARE(reader.ReadPacket(pkt.get()), AVERROR_EOF);
}

// A header whose counts fit the size it is given but not the bytes there are:
// a file being streamed is given the item's declared size, however little
// of it has arrived. The open fails, holding no more at once than the bytes
// of the index it read could describe, and gives all of it back.
void TestVelo::countsBeyondTheBytesRead_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("declared"); // -1: the size is unknown
    QTest::addColumn<int>("expected");
    // A packet needs at least 3 bytes: 2 in the index and 1 stored. 1,400,000,000 of them come to
    // 4,200,000,000, just under the declared 4,294,967,295, so the count passes for plausible by
    // size alone.
    const uint32_t huge = 1400000000; // 3 bytes each fill 4 GiB
    Fixture f = Layout("AAA", 4000000); // long enough that a packet lasts a microsecond or more
    f.autoCount = false, f.na = huge, f.nv = 0;
    QTest::newRow("huge count, 4 GiB declared") << Build(f) << qint64(UINT32_MAX) << AVERROR_INVALIDDATA;
    // By the same 3 bytes a packet, 100,000,000 packets need 300 MB, which fits the declared 400
    // MB.
    f.na = 100000000;
    QTest::newRow("large count, 400 MB declared") << Build(f) << qint64(400000000) << AVERROR_INVALIDDATA;
    // 100,000 sound entries that are all valid, then the bytes end.
    QByteArray entries = Build(f);
    // Removes the three 4-byte packets and the three 2-byte index entries, which leaves just the
    // header with its count of 100,000,000.
    entries.truncate(entries.size() - 3 * 4 - 3 * 2);
    // Each entry is audio with a 1-byte size of 2. Together they make 200,000 bytes of index,
    // enough for the reader's lists to grow many times before the data ends.
    for (int i = 0; i < 100000; ++i)
        entries.append("\x10\x02", 2);
    QTest::newRow("valid entries, then the end") << entries << qint64(UINT32_MAX) << AVERROR_INVALIDDATA;
    QTest::newRow("valid entries, size unknown") << entries << qint64(-1) << AVERROR_EXIT;
    // The two counts again add up to 1,400,000,000. hasVideo forces the video record, because the
    // entries themselves are audio only.
    f.na = 1000000000, f.nv = 400000000, f.hasVideo = 1;
    QTest::newRow("huge counts of both tracks") << Build(f) << qint64(UINT32_MAX) << AVERROR_INVALIDDATA;
}

void TestVelo::countsBeyondTheBytesRead() {
    QFETCH(QByteArray, file);
    QFETCH(qint64, declared);
    QFETCH(int, expected);
    MemSource src{file, 0, declared >= 0};
    src.declaredSize = declared;
    VeloReader reader;
    // Taken immediately before the open, so memory held by the test framework and earlier tests
    // drops out of the difference. FFmpeg's buffers and Qt's byte arrays come from malloc directly
    // and are not counted.
    const long long before = heap::held;
    heap::ResetPeak();
    QCOMPARE(OpenMem(reader, src), expected);
    const long long most = heap::peak - before;
    // An entry takes 2 bytes of the index or more and 24 in memory; a list
    // that grows may hold room for as many again, and the old list while it
    // moves: 36 bytes held for each byte read, and a little to start with.
    qInfo("held at most %lld KiB for an index of %d bytes", most / 1024, int(file.size()));
    // For the 42-byte file with the huge count the limit is 42 * 36 + 65,536 = 67,048 bytes.
    // Reserving 24 bytes for each declared packet would ask for 33.6 GB, so the lists may grow
    // only with the entries really read.
    QVERIFY2(most < 36 * file.size() + 64 * 1024, qPrintable(QString::number(most)));
    // After the failed open the reader may keep a little, but not its lists; the reader is still
    // alive here, so its destructor does not hide a leftover.
    QVERIFY(heap::held - before < 64 * 1024);
}

void TestVelo::indexEntries() {
    // 0x10 + 0x05: audio, 1-byte size 5. 0x02: video key frame, 4-byte size.
    // 0x31: kind-1 video, 3-byte size. 0x20: audio, 2-byte size.
    Fixture f;
    // The four entries use the four size widths, with sizes too large for the next smaller width
    // in the 2-byte and 3-byte cases.
    f.entries = {{0x10, 5}, {0x02, 300}, {0x31, 70000}, {0x20, 1000}};
    QByteArray bytes = Build(f);
    // Split by entry the bytes are 10 05, then 02 00 00 01 2c, then 31 01 11 70, then 20 03 e8.
    // This checks the fixture writer itself, so a mistake in Build cannot hide behind the same
    // mistake in the reader.
    const int indexStart =
        bytes.indexOf(QByteArray("\x10\x05\x02\x00\x00\x01\x2c\x31\x01\x11\x70\x20\x03\xe8", 14));
    QVERIFY(indexStart > 0);
    MemSource src{bytes};
    VeloReader reader;
    QCOMPARE(OpenMem(reader, src), 0);
    QCOMPARE(reader.AudioCount(), 2u);
    QCOMPARE(reader.VideoCount(), 2u);
    PacketPtr pkt(av_packet_alloc());
    // Each is one less than the stored size, because the marker byte is not part of the packet's
    // data.
    const int expectSize[] = {4, 299, 69999, 999};
    const int expectStream[] = {0, 1, 1, 0};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(reader.ReadPacket(pkt.get()), 0);
        QCOMPARE(pkt->size, expectSize[i]);
        QCOMPARE(pkt->stream_index, expectStream[i]);
        QCOMPARE(pkt->data[0], uint8_t('a' + i)); // payload starts after the marker byte
        // FFmpeg's decoders may read past the end of a packet in large steps, so the padding
        // behind the data has to exist and be zero.
        for (int p = 0; p < AV_INPUT_BUFFER_PADDING_SIZE; ++p)
            QCOMPARE(pkt->data[pkt->size + p], uint8_t(0));
        av_packet_unref(pkt.get());
    }
    QCOMPARE(reader.ReadPacket(pkt.get()), AVERROR_EOF);
}

void TestVelo::packetFields() {
    // flags = (key unless kind 1) | marker byte; pos = distance value.
    Fixture f;
    // The two kind-1 packets differ only in the marker: with 0 the packet has no flags, with 1 it
    // becomes a key packet. The last packet is audio with marker 2, which adds the corrupt flag to
    // the key flag.
    f.entries = {{0x10, 4, 0}, {0x12, 4, 0}, {0x11, 4, 0}, {0x11, 4, 1}, {0x13, 4, 0}, {0x10, 4, 2}};
    MemSource src{Build(f)};
    VeloReader reader;
    QCOMPARE(OpenMem(reader, src), 0);
    const int flags[] = {AV_PKT_FLAG_KEY, AV_PKT_FLAG_KEY, 0,
                         AV_PKT_FLAG_KEY, AV_PKT_FLAG_KEY, AV_PKT_FLAG_KEY | AV_PKT_FLAG_CORRUPT};
    // The video packets here are K, v, v, k. A kind-3 frame does not start a new count, so the
    // distances run 3, 2, 1, 0 to the end of the file. The field carries no byte offset; those are
    // in the reader's index.
    const int64_t pos[] = {0, 3, 2, 1, 0, 5}; // audio: place in file order; video: distance
    PacketPtr pkt(av_packet_alloc());
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(reader.ReadPacket(pkt.get()), 0);
        QCOMPARE(pkt->flags, flags[i]);
        QCOMPARE(pkt->pos, pos[i]);
        av_packet_unref(pkt.get());
    }
}

void TestVelo::timestampsAndPositions() {
    // D = 2, Na = 3: d = 666,666 us, W = floor(3 / 2) * 5 = 5.
    int payload = 0;
    MemSource src{Build(Layout("AKAKA", 2), &payload)};
    VeloReader reader;
    QCOMPARE(OpenMem(reader, src), 0);
    QCOMPARE(reader.Context().frame_duration, int64_t(666666));
    QCOMPARE(reader.Context().seek_window, uint64_t(5));
    QCOMPARE(reader.Context().reserved, 7);
    QCOMPARE(reader.Format()->duration, int64_t(2000000));
    // An audio packet's time is its number times d. A video packet has no time of its own and
    // takes the number of audio packets stored before it times d: the first K follows one audio
    // packet and gets 666,666.
    const int64_t pts[] = {0, 666666, 666666, 1333332, 1333332};
    PacketPtr pkt(av_packet_alloc());
    for (int i = 0; i < 5; ++i) {
        // Every packet of this layout stores 4 bytes, so place i starts 4 * i bytes after the
        // payload start.
        QCOMPARE(reader.Context().order[i]->pos, int64_t(payload + 4 * i));
        QCOMPARE(reader.ReadPacket(pkt.get()), 0);
        QCOMPARE(pkt->pts, pts[i]);
        QCOMPARE(pkt->dts, pts[i]);
        av_packet_unref(pkt.get());
    }
    // Flush forgets the buffered bytes; reading goes on from the same place.
    QCOMPARE(reader.Seek(0, 666666, 0), 0); // audio 1 (place 2) is halfway: forward to place 3
    // Done between the seek and the read, so the landing place has to survive even though the
    // bytes around it are thrown away. Place 3 holds the letter d.
    reader.Flush();
    QCOMPARE(reader.ReadPacket(pkt.get()), 0);
    QCOMPARE(pkt->pts, int64_t(1333332));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(pkt->data), 3), QByteArray("ddd"));
    av_packet_unref(pkt.get());
    // The audio index keeps positions and times for the availability scan.
    QCOMPARE(reader.AudioEntries()[2].timestamp, int64_t(1333332));
    // Audio packet 2 is place 4 in the file, 16 bytes into the payload. The audio list counts
    // audio packets, while the position covers both tracks.
    QCOMPARE(reader.AudioEntries()[2].pos, int64_t(payload + 16));
}

void TestVelo::distances() {
    MemSource src{Build(Layout("KvAvKAvk", 8))};
    VeloReader reader;
    QCOMPARE(OpenMem(reader, src), 0);
    // The value is how many video packets still follow before the next kind-2 frame or the end.
    // The first K has two v behind it, giving 2; the v just before the second K has 0. The closing
    // k is kind 3 and does not restart the count.
    const int expected[] = {2, 1, 0, 2, 1, 0}; // K v v K v k
    QCOMPARE(reader.VideoCount(), 6u);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(reader.VideoEntries()[i].min_distance, expected[i]);
    // For audio the same field holds the place in the whole file order, counting video packets
    // too.
    const int places[] = {2, 5};
    for (int i = 0; i < 2; ++i)
        QCOMPARE(reader.AudioEntries()[i].min_distance, places[i]);
}

void TestVelo::eagainRereadsSamePacket_data() {
    QTest::addColumn<int>("offsetInPacket");
    QTest::newRow("at the packet start") << 0;
    // The source delivers 2 of the packet's 4 bytes before failing. The retry has to begin at the
    // packet's first byte again, or the data would be shifted.
    QTest::newRow("inside the packet") << 2;
}

void TestVelo::eagainRereadsSamePacket() {
    QFETCH(int, offsetInPacket);
    int payload = 0;
    MemSource src{Build(Layout("AKAvA", 2), &payload)};
    // Places 0 and 1 take 8 bytes, so the failure hits place 2. The source stops short of this
    // offset, so opening and the first two packets do not meet it, however much is buffered ahead.
    src.eagainAt = payload + 2 * 4 + offsetInPacket; // inside the third packet
    VeloReader reader;
    QCOMPARE(OpenMem(reader, src), 0);
    PacketPtr pkt(av_packet_alloc());
    QCOMPARE(reader.ReadPacket(pkt.get()), 0);
    av_packet_unref(pkt.get());
    QCOMPARE(reader.ReadPacket(pkt.get()), 0);
    av_packet_unref(pkt.get());
    QCOMPARE(reader.ReadPacket(pkt.get()), AVERROR(EAGAIN));
    // The current place must not move on after a temporary failure; otherwise the caller's next
    // read would skip the packet and the sound would lose a piece.
    QCOMPARE(reader.Context().current, 2);
    QCOMPARE(reader.ReadPacket(pkt.get()), 0);
    QCOMPARE(pkt->size, 3);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(pkt->data), 3), QByteArray("ccc"));
    QCOMPARE(pkt->pts, int64_t(666666));
    av_packet_unref(pkt.get());
    QCOMPARE(reader.ReadPacket(pkt.get()), 0);
    av_packet_unref(pkt.get());
    QCOMPARE(reader.ReadPacket(pkt.get()), 0);
    av_packet_unref(pkt.get());
    QCOMPARE(reader.ReadPacket(pkt.get()), AVERROR_EOF);
}

// A seek a short way forward is read through by FFmpeg with the read
// callback; the callback's own failure must come back, not "end of data"
// (which the Decoder takes for the end of the media).
void TestVelo::seekReadThroughKeepsSourceError_data() {
    QTest::addColumn<int>("failCode");
    QTest::addColumn<bool>("retried"); // the next read succeeds
    QTest::newRow("try again (a second seek)") << AVERROR(EAGAIN) << true;
    QTest::newRow("download failed") << AVERROR_EXIT << false;
}

void TestVelo::seekReadThroughKeepsSourceError() {
    QFETCH(int, failCode);
    QFETCH(bool, retried);
    int payload = 0;
    // Six packets over 6 s make each last exactly 1,000,000 microseconds, and without video a seek
    // may land on any audio packet.
    MemSource src{Build(Layout("AAAAAA", 6), &payload)}; // 1 s a packet
    // The buffer ends after two packets, so getting to place 4 means fetching the bytes between,
    // and that is where the source fails.
    src.eagainAt = payload + 2 * 4; // the first fill stops before packet 2
    src.failCode = failCode;
    VeloReader reader;
    QCOMPARE(OpenMem(reader, src), 0);
    PacketPtr pkt(av_packet_alloc());
    QCOMPARE(reader.ReadPacket(pkt.get()), 0);
    av_packet_unref(pkt.get());
    // 4.4 s lies in audio packet 4. The seek reports success although those bytes have not
    // arrived; the failure shows up in the next read, under the source's own code.
    QCOMPARE(reader.Seek(0, 4400000, 0), 0);
    QCOMPARE(reader.Context().current, 4);
    QCOMPARE(reader.ReadPacket(pkt.get()), failCode);
    if (!retried) return;
    QCOMPARE(reader.ReadPacket(pkt.get()), 0);
    // The seek target has to survive the failed read: the retry delivers packet 4, not the packet
    // where the buffer ended.
    QCOMPARE(pkt->pts, int64_t(4000000));
    av_packet_unref(pkt.get());
}

void TestVelo::seek_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("readFirst");   // packets read before the seek (sets current)
    QTest::addColumn<int>("audioPacket"); // target: inside this audio packet
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("expected"); // current after the seek

    QTest::newRow("audio only") << "AAAAA" << 0 << 2 << 0 << 2;
    // A target behind the last packet is pulled back to it, and in the next row one before the
    // start goes to place 0, so neither leaves the reader outside the file.
    QTest::newRow("audio only, past the end") << "AAAAA" << 0 << 99 << 1 << 4;
    QTest::newRow("audio only, negative") << "AAAAA" << 3 << -3 << 16 << 0;
    // Places: 0 K, 1 A, 2 A, 3 A, 4 K, 5 A. Audio 1 is place 2, halfway.
    QTest::newRow("nearest, tie goes forward") << "KAAAKA" << 0 << 1 << 0 << 4;
    // Audio 0 is place 1, one step from the key frame at 0 and three from the one at 4. In the
    // next row audio 2 is place 3, and the distances are reversed.
    QTest::newRow("nearest, backward closer") << "KAAAKA" << 0 << 0 << 0 << 0;
    QTest::newRow("nearest, forward closer") << "KAAAKA" << 0 << 2 << 0 << 4;
    // There is no key frame at or before the target, so the seek goes forward to the first one, at
    // place 2.
    QTest::newRow("audio before the first key frame") << "AAKAAA" << 0 << 0 << 0 << 2;
    // A kind-1 packet cannot start decoding, so with no key frame the seek ends behind the last
    // packet, place 5, and the next read reports the end.
    QTest::newRow("no key frame at all") << "AvAvA" << 0 << 1 << 0 << 5;
    // Window W = 5 (one audio packet per second). Key frames at 0 and 20.
    const QString twoKeys = "K" + QString(19, 'A') + "K" + QString(9, 'A');
    QTest::newRow("backward from near") << twoKeys << 0 << 9 << 1 << 0;
    // Audio 9 is place 10, as in the row before, but reading stood at 28. Going back to 20 is
    // enough here, so the landing place depends on where reading was and not on the target alone.
    QTest::newRow("backward from far ahead") << twoKeys << 28 << 9 << 1 << 20;
    QTest::newRow("forward from near") << twoKeys << 0 << 9 << 16 << 20;
    // Key frames are at 0, 10 and 20, and audio 14 is place 16. From place 0 the key frame at 10
    // lies 10 ahead, more than the window of 5, and is taken. From place 8 it is 2 ahead and would
    // hardly move playback, so the seek goes on to 20.
    const QString threeKeys = "K" + QString(9, 'A') + "K" + QString(9, 'A') + "K" + QString(9, 'A');
    QTest::newRow("forward, key before target beyond window") << threeKeys << 0 << 14 << 16 << 10;
    QTest::newRow("forward, key before target within window") << threeKeys << 8 << 14 << 16 << 20;
    // 120 entries: nothing may land within the last 100 (places 21..119).
    const QString big = "K" + QString(49, 'A') + "K" + QString(59, 'A') + "K" + QString(9, 'A');
    QTest::newRow("last 100, nearest falls back") << big << 0 << 102 << 0 << 50;
    QTest::newRow("last 100, early target") << big << 0 << 29 << 0 << 0;
    QTest::newRow("last 100, start") << big << 0 << 3 << 0 << 0;
    // Audio 45 is place 46 and the nearest key frame is 50. With 99 entries in the file the step
    // back does not apply, and the seek stays at 50.
    const QString small = "K" + QString(49, 'A') + "K" + QString(48, 'A'); // 99 entries
    QTest::newRow("under 100 entries, no fallback") << small << 0 << 45 << 0 << 50;
}

void TestVelo::seek() {
    QFETCH(QString, layout);
    QFETCH(int, readFirst);
    QFETCH(int, audioPacket);
    QFETCH(int, mode);
    QFETCH(int, expected);
    // Using the number of audio packets as the duration makes each packet last 1 s, so the rows
    // can name their target as a packet number.
    const uint32_t na = uint32_t(layout.count('A'));
    MemSource src{Build(Layout(layout, na))}; // D = Na: d = 1 s, W = 5
    VeloReader reader;
    QCOMPARE(OpenMem(reader, src), 0);
    PacketPtr pkt(av_packet_alloc());
    for (int i = 0; i < readFirst; ++i) {
        QCOMPARE(reader.ReadPacket(pkt.get()), 0);
        av_packet_unref(pkt.get());
    }
    // The target is 0.4 s into the packet, so a reader that looked for an exact start time would
    // miss it. Negative targets stay whole seconds before the start.
    const int64_t t = int64_t(audioPacket) * 1000000 + (audioPacket < 0 ? 0 : 400000);
    QCOMPARE(reader.Seek(1, t, mode), 0);
    QCOMPARE(reader.Context().current, expected);
    // The next read comes from the landing place.
    const int got = reader.ReadPacket(pkt.get());
    // An expected place equal to the number of packets stands for the position behind the last
    // one.
    if (expected >= layout.size()) {
        QCOMPARE(got, AVERROR_EOF);
    } else {
        QCOMPARE(got, 0);
        QCOMPARE(pkt->stream_index, layout[expected] == 'A' ? 0 : 1);
    }
}

// --- packer and reader on real clips --------------------------------------------

void TestVelo::packRefusesOtherCodecs_data() {
    QTest::addColumn<QStringList>("make");
    QTest::addColumn<QString>("message");
    QTest::newRow("mp3 audio") << QStringList{"-f", "lavfi", "-i", "sine=d=1", "-c:a", "libmp3lame", "x.mkv"}
                               << "audio codec mp3 is not supported";
    QTest::newRow("mpeg4 video") << QStringList{"-f",   "lavfi", "-i",   "sine=d=1",
                                                "-f",   "lavfi", "-i",   "testsrc2=s=64x48:d=1",
                                                "-c:a", "aac",   "-c:v", "mpeg4",
                                                "x.mp4"}
                                 << "video codec mpeg4 is not supported";
    QTest::newRow("no audio") << QStringList{"-f",   "lavfi",   "-i",   "testsrc2=s=64x48:d=1",
                                             "-c:v", "libx264", "x.mp4"}
                              << "no audio stream";
    QTest::newRow("not media") << QStringList{} << "cannot open";
}

void TestVelo::packRefusesOtherCodecs() {
    QFETCH(QStringList, make);
    QFETCH(QString, message);
    QString in = Clip("refused.txt");
    if (make.isEmpty()) {
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("hello");
    } else {
        in = Clip(QString(QTest::currentDataTag()).replace(' ', '_') + "." + make.last().section('.', -1));
        // The output name comes from the row's tag, so "mp3 audio" becomes mp3_audio.mkv and the
        // rows do not overwrite each other's input.
        make.last() = in;
        QVERIFY(Ffmpeg(make));
    }
    QString err;
    QVERIFY(!Pack(in, Clip("refused.velo"), &err));
    QVERIFY2(err.contains(message), qPrintable(err));
    // err holds both output streams of the packer, so FFmpeg's own log lines would be noticed here
    // as well.
    QCOMPARE(err.trimmed().count('\n'), 0); // one line
    // The rows share this output name, so a file left by one refusal would also make the next row
    // fail.
    QVERIFY(!QFile::exists(Clip("refused.velo")));
}

void TestVelo::packedHeader() {
    AVFormatContext* raw = nullptr;
    QCOMPARE(avformat_open_input(&raw, Clip("av.mp4").toUtf8().constData(), nullptr, nullptr), 0);
    std::unique_ptr<AVFormatContext, InputClose> src(raw);
    // The stream parameters compared below, such as the sample and pixel formats, may be unknown
    // until FFmpeg has looked at some packets.
    QVERIFY(avformat_find_stream_info(src.get(), nullptr) >= 0);
    // Both point into the source's format context, so src has to stay open until the last
    // comparison.
    const AVCodecParameters* sa = nullptr;
    const AVCodecParameters* sv = nullptr;
    for (unsigned i = 0; i < src->nb_streams; ++i)
        (src->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO ? sa : sv) = src->streams[i]->codecpar;

    QString err;
    QVERIFY(Pack(Clip("av.mp4"), Clip("av7.velo"), &err, {"--reserved", "7"}));
    VeloReader reader;
    QCOMPARE(reader.OpenFile(Clip("av7.velo").toStdString()), 0);
    QCOMPARE(reader.Context().reserved, 7);
    QCOMPARE(reader.Context().has_video, 1);
    AVFormatContext* fmt = reader.Format();
    QCOMPARE(fmt->nb_streams, 2u);
    QCOMPARE(reader.Duration(), 10u);
    QCOMPARE(fmt->duration, int64_t(10000000));
    QCOMPARE(fmt->start_time, int64_t(0));
    const uint32_t counts[] = {reader.AudioCount(), reader.VideoCount()};
    // 10 s at 25 frames per second, one packet for each frame.
    QCOMPARE(counts[1], 250u);
    for (int s = 0; s < 2; ++s) {
        const AVStream* st = fmt->streams[s];
        QCOMPARE(st->time_base.num, 1);
        QCOMPARE(st->time_base.den, 1000000);
        QCOMPARE(st->start_time, int64_t(0));
        QCOMPARE(st->duration, int64_t(10000000));
        // The rate is the number of packets divided by the duration, here 250 / 10 for video.
        // av_cmp_q compares values, so 250/10 and 25/1 count as equal.
        QCOMPARE(av_cmp_q(st->avg_frame_rate, AVRational{int(counts[s]), 10}), 0);
        QCOMPARE(av_cmp_q(st->r_frame_rate, st->avg_frame_rate), 0);
        const AVCodecParameters* par = st->codecpar;
        const AVCodecParameters* orig = s ? sv : sa;
        // The decoder setup data has to be byte for byte that of the source, or the decoders could
        // not make sense of the unchanged packets.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(par->extradata), par->extradata_size),
                 QByteArray(reinterpret_cast<const char*>(orig->extradata), orig->extradata_size));
        for (int p = 0; p < AV_INPUT_BUFFER_PADDING_SIZE; ++p)
            QCOMPARE(par->extradata[par->extradata_size + p], uint8_t(0));
        QCOMPARE(par->format, orig->format);
    }
    const AVCodecParameters* a = fmt->streams[0]->codecpar;
    QCOMPARE(a->codec_type, AVMEDIA_TYPE_AUDIO);
    QCOMPARE(a->codec_id, AV_CODEC_ID_AAC);
    QCOMPARE(a->codec_tag, uint32_t(MKTAG('m', 'p', '4', 'a')));
    QCOMPARE(a->sample_rate, 44100);
    QCOMPARE(a->ch_layout.order, AV_CHANNEL_ORDER_UNSPEC);
    // The number of channels comes from the source, while the layout's order is left unspecified.
    QCOMPARE(a->ch_layout.nb_channels, sa->ch_layout.nb_channels);
    const AVCodecParameters* v = fmt->streams[1]->codecpar;
    QCOMPARE(v->codec_id, AV_CODEC_ID_H264);
    QCOMPARE(v->codec_tag, uint32_t(MKTAG('a', 'v', 'c', '1')));
    QCOMPARE(v->width, 160);
    QCOMPARE(v->height, 120);

    // Audio only.
    QCOMPARE(reader.OpenFile(Clip("a.velo").toStdString()), 0);
    QCOMPARE(reader.Format()->nb_streams, 1u);
    QCOMPARE(reader.Context().has_video, 0);
    QCOMPARE(reader.Duration(), 4u);
}

void TestVelo::packetsRoundTrip() {
    for (const QString& name : {QString("av"), QString("a")}) {
        const QString source = Clip(name == "a" ? "a.m4a" : "av.mp4");
        QVector<QByteArray> src[2];
        QVERIFY(SourcePackets(source, &src[0], &src[1]));
        VeloReader reader;
        QCOMPARE(reader.OpenFile(Clip(name + ".velo").toStdString()), 0);
        PacketPtr pkt(av_packet_alloc());
        // One counter for each stream: the packets of a stream have to come back in the source's
        // order, however the two streams are interleaved.
        int n[2] = {0, 0};
        int64_t last = 0;
        int64_t audioTime = -1;
        while (reader.ReadPacket(pkt.get()) == 0) {
            const int s = pkt->stream_index;
            QVERIFY(n[s] < src[s].size());
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(pkt->data), pkt->size), src[s][n[s]]);
            QVERIFY(pkt->pts >= last); // stored order is time order
            last = pkt->pts;
            if (s == 0) {
                // The packer does not keep the source's audio times; a packet's time follows from
                // its number and the constant packet duration.
                QCOMPARE(pkt->pts, int64_t(n[0]) * reader.Context().frame_duration);
                audioTime = pkt->pts;
            } else {
                QVERIFY(pkt->pts >= audioTime);
            }
            ++n[s];
            av_packet_unref(pkt.get());
        }
        // The loop compares only packets that arrive, so the totals are what shows a packet
        // missing at the end.
        QCOMPARE(n[0], src[0].size());
        QCOMPARE(n[1], src[1].size());
    }
}

void TestVelo::packetsDecode() {
    VeloReader reader;
    QCOMPARE(reader.OpenFile(Clip("av.velo").toStdString()), 0);
    CodecContextPtr dec[2] = {OpenDecoder(reader.Format()->streams[0]->codecpar),
                              OpenDecoder(reader.Format()->streams[1]->codecpar)};
    QVERIFY(dec[0] && dec[1]);
    PacketPtr pkt(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    int frames[2] = {0, 0};
    // Takes frames until the decoder wants more input. Emptying it after each packet is what lets
    // the next avcodec_send_packet succeed instead of returning EAGAIN.
    auto drain = [&](int s) {
        while (avcodec_receive_frame(dec[s].get(), frame.get()) == 0) {
            ++frames[s];
            if (s == 1) {
                QCOMPARE(frame->width, 160);
                QCOMPARE(frame->format, int(AV_PIX_FMT_YUV420P));
            } else {
                QCOMPARE(frame->sample_rate, 44100);
            }
            av_frame_unref(frame.get());
        }
    };
    int err;
    while ((err = reader.ReadPacket(pkt.get())) == 0) {
        const int s = pkt->stream_index;
        QCOMPARE(avcodec_send_packet(dec[s].get(), pkt.get()), 0);
        av_packet_unref(pkt.get());
        drain(s);
    }
    // Tells the regular end from a read error, which would end the loop in the same way.
    QCOMPARE(err, AVERROR_EOF);
    for (int s = 0; s < 2; ++s) {
        // A null packet starts draining. The video has B-frames, so the decoder still holds
        // reordered frames after the last packet, and without this step the total would fall short
        // of 250.
        avcodec_send_packet(dec[s].get(), nullptr);
        drain(s);
    }
    QCOMPARE(uint32_t(frames[0]), reader.AudioCount());
    QCOMPARE(frames[1], 250);
}

void TestVelo::packedSeeksLandOnKeyFrames() {
    VeloReader reader;
    QCOMPARE(reader.OpenFile(Clip("av.velo").toStdString()), 0);
    PacketPtr pkt(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    for (int mode : {0, 1, 16}) {
        for (int second : {0, 3, 5, 8}) {
            reader.Seek(1, int64_t(second) * 1000000, mode);
            // The place is noted before reading, because a read moves it on to the next packet.
            const int place = reader.Context().current;
            QVERIFY(place >= 0 && uint32_t(place) < reader.Context().count);
            // The lowest two bits of the flags are the video kind; 2 is the kind a seek may land
            // on.
            QCOMPARE(reader.Context().order[place]->flags & 3, 2);
            QCOMPARE(reader.ReadPacket(pkt.get()), 0);
            QCOMPARE(pkt->stream_index, 1);
            QVERIFY(pkt->flags & AV_PKT_FLAG_KEY);
            // Key frames every 2 s: the landing time is within 2 s of the target.
            QVERIFY2(std::abs(pkt->pts - int64_t(second) * 1000000) <= 2100000,
                     qPrintable(QString("mode %1 second %2 pts %3").arg(mode).arg(second).arg(pkt->pts)));
            // Decoding restarts cleanly there.
            CodecContextPtr dec = OpenDecoder(reader.Format()->streams[1]->codecpar);
            int got = 0;
            // Stops after three frames or 30 video packets. Audio packets are skipped and not
            // counted, and a few packets are needed before the first frame because B-frames delay
            // the output.
            for (int n = 0; n < 30 && got < 3;) {
                if (pkt->stream_index == 1) {
                    QCOMPARE(avcodec_send_packet(dec.get(), pkt.get()), 0);
                    ++n;
                    while (avcodec_receive_frame(dec.get(), frame.get()) == 0) {
                        QVERIFY(!frame->decode_error_flags);
                        ++got;
                        av_frame_unref(frame.get());
                    }
                }
                av_packet_unref(pkt.get());
                if (reader.ReadPacket(pkt.get()) < 0) break;
            }
            // The loop can end with the next packet already read but not sent, so it is released
            // here before the following round reuses pkt.
            av_packet_unref(pkt.get());
            QVERIFY(got >= 1);
        }
    }
}

void TestVelo::keyFrameKinds() {
    // Open GOPs: the first key frame is an IDR (kind 2), later ones are I
    // frames with recovery points (kind 3); seeks land only on kind 2.
    QVERIFY(Ffmpeg({"-f", "lavfi", "-i", "sine=d=6", "-f", "lavfi", "-i", "testsrc2=s=160x120:r=25:d=6",
                    "-c:v", "libx264", "-x264-params", "keyint=50:open-gop=1", "-bf", "3", "-c:a", "aac",
                    Clip("og.mp4")}));
    QVERIFY(Pack(Clip("og.mp4"), Clip("og.velo")));
    VeloReader reader;
    QCOMPARE(reader.OpenFile(Clip("og.velo").toStdString()), 0);
    // 6 s at 25 frames per second with a key frame every 50 make three: frames 0, 50 and 100. One
    // is kind 2 and two are kind 3, and no packet may have kind 0.
    int kinds[4] = {0, 0, 0, 0};
    for (uint32_t i = 0; i < reader.VideoCount(); ++i)
        ++kinds[reader.VideoEntries()[i].flags & 3];
    QCOMPARE(kinds[0], 0);
    QCOMPARE(kinds[2], 1);
    QCOMPARE(kinds[3], 2);
    QCOMPARE(reader.VideoEntries()[0].flags & 3, 2);
    PacketPtr pkt(av_packet_alloc());
    while (reader.ReadPacket(pkt.get()) == 0) {
        // ReadPacket has already moved current past the packet it returned, hence the minus 1.
        const int kind = reader.Context().order[reader.Context().current - 1]->flags & 3;
        QCOMPARE(bool(pkt->flags & AV_PKT_FLAG_KEY), kind != 1);
        av_packet_unref(pkt.get());
    }
    reader.Seek(1, 4000000, 0);
    // The target at 4 s is closest to a kind-3 frame, yet the seek goes all the way back. Place 1
    // and not 0, because the file starts with an audio packet.
    QCOMPARE(reader.Context().current, 1); // back to the only IDR
}

void TestVelo::avSync_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("from mp4") << "av.velo";
    QTest::newRow("from mkv") << "avmkv.velo";
}

// Plays the file the way the player does: packets in stored order, one frame
// taken per video packet, a video frame shown once the audio decoded before it
// has been written. The white frame must show within one frame duration
// (40 ms) of the beep's start in the audio written.
void TestVelo::avSync() {
    QFETCH(QString, file);
    VeloReader reader;
    QCOMPARE(reader.OpenFile(Clip(file).toStdString()), 0);
    CodecContextPtr dec[2] = {OpenDecoder(reader.Format()->streams[0]->codecpar),
                              OpenDecoder(reader.Format()->streams[1]->codecpar)};
    QVERIFY(dec[0] && dec[1]);
    PacketPtr pkt(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    // Serves as the clock of the test: it counts the samples of the audio frames decoded so far,
    // so flashes and beeps are measured on the same scale without using the packets' times.
    int64_t samples = 0;             // audio written so far
    QVector<int64_t> beeps, flashes; // in samples
    int64_t lastLoud = -1;
    bool white = false;
    while (reader.ReadPacket(pkt.get()) == 0) {
        const int s = pkt->stream_index;
        avcodec_send_packet(dec[s].get(), pkt.get());
        av_packet_unref(pkt.get());
        // At most one frame is taken per packet. A decoder that has nothing to give yet just waits
        // for its next packet.
        if (avcodec_receive_frame(dec[s].get(), frame.get()) != 0) continue;
        if (s == 0) {
            // FFmpeg's AAC decoder delivers planar float samples, so this is the first channel by
            // itself.
            const float* x = reinterpret_cast<const float*>(frame->extended_data[0]);
            for (int i = 0; i < frame->nb_samples; ++i) {
                // The beep has an amplitude of 0.5, so 0.1 is well above coding noise. The samples
                // near each zero crossing are skipped too, but those gaps are far shorter than the
                // half second checked below.
                if (std::fabs(x[i]) < 0.1f) continue;
                // A beep starts after at least half a second without signal.
                if (lastLoud < 0 || samples + i - lastLoud > 22050) beeps.append(samples + i);
                lastLoud = samples + i;
            }
            samples += frame->nb_samples;
        } else {
            const bool now = MeanLuma(frame.get()) > 128;
            // Only the change to white counts, and it is placed at the end of the audio written up
            // to now, which is the moment the frame would be shown.
            if (now && !white) flashes.append(samples);
            white = now;
        }
        av_frame_unref(frame.get());
    }
    QCOMPARE(beeps.size(), 5);
    QCOMPARE(flashes.size(), 5);
    for (int i = 0; i < 5; ++i) {
        // Positive means that the flash comes after the beep. At 44,100 samples per second the
        // limit of 40 ms is 1,764 samples.
        const double gapMs = (flashes[i] - beeps[i]) * 1000.0 / 44100;
        qInfo("flash %d: %.1f ms after the beep", i, gapMs);
        QVERIFY2(std::fabs(gapMs) <= 40.0, qPrintable(QString("flash %1 off by %2 ms").arg(i).arg(gapMs)));
    }
}

void TestVelo::truncatedPackedFiles() {
    QFile f(Clip("av.velo"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray full = f.readAll();
    VeloReader probe;
    QCOMPARE(probe.OpenFile(Clip("av.velo").toStdString()), 0);
    // The first packet in file order begins where the index ends, so one byte less cuts the index
    // and ten more cut the packets.
    const int64_t payload = probe.Context().order[0]->pos;
    probe.Close();
    // The cuts fall in the magic, in the duration field, further into the file, at the end of the
    // index, in the first packets and before the last byte. The size of a file on disk is known,
    // so even a single missing byte is noticed on opening.
    for (int64_t cut :
         {int64_t(3), int64_t(9), int64_t(40), payload - 1, payload + 10, int64_t(full.size() - 1)}) {
        QFile out(Clip("cut.velo"));
        // The same name is used for each cut, so the old content has to be dropped first;
        // otherwise the tail of a longer file could fill the gap.
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(full.left(int(cut)));
        out.close();
        VeloReader reader;
        QCOMPARE(reader.OpenFile(Clip("cut.velo").toStdString()), AVERROR_INVALIDDATA);
    }
}

void TestVelo::toolCommands() {
    QString out;
    QVERIFY(RunProcess(VELO_EXE, {"info", Clip("av.velo")}, &out));
    QVERIFY2(out.contains(QRegularExpression("duration\\s+10 s")), qPrintable(out));
    QVERIFY(out.contains(QRegularExpression("sample rate\\s+44100 Hz")));
    QVERIFY(out.contains(QRegularExpression("size\\s+160x120")));
    QVERIFY(out.contains(QRegularExpression("packets\\s+250")));
    int code = 0;
    // A file that is not a .velo has to give exit code 1 and a readable message, which tells a
    // refusal from a crash.
    QVERIFY(!RunProcess(VELO_EXE, {"info", Clip("a.m4a")}, &out, &code));
    QCOMPARE(code, 1);
    QVERIFY(out.contains("not a valid .velo file"));
    // dump and seek agree with the reader.
    QVERIFY(RunProcess(VELO_EXE, {"seek", Clip("av.velo"), "5000000", "0"}, &out));
    VeloReader reader;
    QCOMPARE(reader.OpenFile(Clip("av.velo").toStdString()), 0);
    reader.Seek(1, 5000000, 0);
    QCOMPARE(out.trimmed().toInt(), reader.Context().current);
    // verify decodes everything and measures the interleave against the source.
    QVERIFY2(RunProcess(VELO_EXE, {"verify", Clip("av.velo"), "--source", Clip("av.mp4")}, &out),
             qPrintable(out));
    QVERIFY(out.contains("250 frames, 0 errors"));
    // The tool prints the gap with its sign, so the pattern allows a minus and the comparison uses
    // the absolute value against the same 40 ms as avSync.
    const QRegularExpressionMatch gap = QRegularExpression("largest gap ([-+0-9.]+) ms").match(out);
    QVERIFY2(gap.hasMatch() && std::fabs(gap.captured(1).toDouble()) <= 40.0, qPrintable(out));
    QVERIFY(RunProcess(VELO_EXE, {"dump", Clip("a.velo")}, &out));
    QCOMPARE(reader.OpenFile(Clip("a.velo").toStdString()), 0);
    QCOMPARE(out.trimmed().split('\n').size(), 1 + int(reader.AudioCount())); // heading + one line per packet
}

TARSILO_TEST_GUILESS_MAIN(TestVelo)
#include "tst_velo.moc"
