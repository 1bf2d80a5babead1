// The Decoder end to end through the headless harness: real byte source,
// velo reader, FFmpeg decoders and filter graphs, Player and QAudioOutput into
// the PulseAudio null sink (recorded from its monitor). Clips are made at
// test time with ffmpeg and packed with velo. Network cases run inside
// tools/netbox.sh against the test publisher server.
#include "model/ContentOverlap.h"
#include "TestMain.h"
#include "tools/mediaplay/MediaHarness.h"
#include "media/QtAudioSink.h"
#include "store/Settings.h"
#include "ContentServer.h"
#include "LinkedLibraries.h"
#include "MediaAudio.h"

#include <QColor>
#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <new>

using namespace media_test;

#define NEEDS_AUDIO()                                                                                        \
    if (!m_audio) QSKIP("needs a PulseAudio server with the null sink \"nullsink\"")
#define NEEDS_SERVER()                                                                                       \
    if (!ContentServer::Available()) QSKIP("runs inside tools/netbox.sh with the test publisher server")

namespace {

bool waitFor(const std::function<bool()>& cond, int ms) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms) return false;
        QTest::qWait(5);
    }
    return true;
}

struct Clip {
    QString path; // packed .velo, named by its item id
    QByteArray id;
    qint64 size = 0;
};

// Keeps what the Player wrote and the format it asked for, while the real
// device plays it.
struct Tap {
    QMutex lock;
    QAudioFormat format;
    QByteArray written;
};
class TapSink : public AudioSink {
public:
    explicit TapSink(std::shared_ptr<Tap> tap) : m_tap(std::move(tap)) {}
    bool Start(const QAudioDeviceInfo& d, const QAudioFormat& f, int bytes) override {
        QMutexLocker l(&m_tap->lock);
        m_tap->format = f;
        return m_real.Start(d, f, bytes);
    }
    int BufferSize() const override { return m_real.BufferSize(); }
    int PeriodSize() const override { return m_real.PeriodSize(); }
    int BytesFree() override { return m_real.BytesFree(); }
    int Error() const override { return m_real.Error(); }
    qint64 Write(const char* data, qint64 n) override {
        QMutexLocker l(&m_tap->lock);
        m_tap->written.append(data, int(n));
        return m_real.Write(data, n);
    }

private:
    std::shared_ptr<Tap> m_tap;
    QtAudioSink m_real;
};

// Channel 0 of interleaved output bytes, as signed 16-bit.
std::vector<int16_t> firstChannel(const QByteArray& bytes, const QAudioFormat& f) {
    std::vector<int16_t> out;
    const int step = f.bytesPerFrame();
    for (int i = 0; i + step <= bytes.size(); i += step) {
        const char* p = bytes.constData() + i;
        double v = 0;
        if (f.sampleType() == QAudioFormat::Float)
            v = *reinterpret_cast<const float*>(p);
        else if (f.sampleType() == QAudioFormat::UnSignedInt)
            v = (quint8(*p) - 128) / 128.0;
        else if (f.sampleSize() == 32)
            v = *reinterpret_cast<const qint32*>(p) / 2147483648.0;
        else
            v = *reinterpret_cast<const qint16*>(p) / 32768.0;
        out.push_back(int16_t(std::clamp(v, -1.0, 1.0) * 32767));
    }
    return out;
}

} // namespace

class TestDecoder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void toneAtRate_data();
    void toneAtRate();
    void gainHalvesLoudness();
    void outputFormats_data();
    void outputFormats();
    void scaledColoursKept_data();
    void scaledColoursKept();
    void videoFramesFollowSize_data();
    void videoFramesFollowSize();
    void fastRateDropsEverySecondFrame();
    void scaledSizeTakesFastWidths_data();
    void scaledSizeTakesFastWidths();
    void requestDuringCommandsIsKept();
    void outOfMemoryEndsInError();
    void channelCountChangesMidStream();
    void everyFrameHandedOverIsPainted();
    void fewPicturesHeldAhead();
    void noFrameSkippedWhileSoundKeepsUp_data();
    void noFrameSkippedWhileSoundKeepsUp();
    void seekLandsOnKeyFrames_data();
    void seekLandsOnKeyFrames();
    void seekWhilePausedShowsOneFrame();
    void endRewindsAndPauses();
    void avSync();
    void localFailures_data();
    void localFailures();
    void harnessLeaksNothing();
    void playsWithLibrariesLoadedLate();

    void streamsWhileFilling();
    void interruptedPlayResumes();
    void seekBeyondAvailableIsIgnored();
    void resumeFromStoredSecond_data();
    void resumeFromStoredSecond();
    void serverFailuresReachError_data();
    void serverFailuresReachError();
    void stopWhileBufferingIsQuiet();
    void fullVolumeEnds14();

private:
    Clip MakeClip(const QString& idHex, const QStringList& ffmpegArgs);
    // AAC parts of channels counts[i], each a two-second tone of hz[i], joined
    // into one stream (the first part's configuration heads it) and packed.
    Clip MakeJoinedClip(const QString& idHex, const QList<int>& counts, const QList<int>& hz);
    CourseRow Item(const Clip& clip, const QString& folder) const;
    // Plays from the local folder until the media ends; the recording of it.
    std::vector<int16_t> PlayRecorded(const Clip& clip, const std::function<void()>& duringPlay = {});
    // For the harness tools: the video clip copied into the local folder, and
    // a file there of random bytes (a play that works and one that fails).
    std::pair<QString, QString> ClipAndNoMedia();

    bool m_audio = false;
    QTemporaryDir m_clips;
    std::unique_ptr<QTemporaryDir> m_local;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<MediaHarness> h;
    ContentServer m_server;
    Clip m_tone, m_video, m_flash, m_big, m_long, m_colour;
};

Clip TestDecoder::MakeClip(const QString& idHex, const QStringList& ffmpegArgs) {
    Clip c;
    const QString mp4 = m_clips.filePath(idHex + ".mp4");
    c.path = m_clips.filePath(idHex + ".velo");
    QProcess ff;
    ff.start("ffmpeg", QStringList{"-v", "error", "-y"} + ffmpegArgs + QStringList{mp4});
    ff.waitForFinished(120000);
    if (ff.exitCode() != 0) qWarning() << ff.readAllStandardError();
    QProcess::execute(VELO_EXE, {"pack", mp4, c.path});
    c.id = QByteArray::fromHex(idHex.toLatin1());
    c.size = QFileInfo(c.path).size();
    return c;
}

Clip TestDecoder::MakeJoinedClip(const QString& idHex, const QList<int>& counts, const QList<int>& hz) {
    QByteArray joined;
    for (int i = 0; i < counts.size(); ++i) {
        const QString part = m_clips.filePath(QString("%1-%2.aac").arg(idHex).arg(i));
        QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                     QString("sine=frequency=%1:duration=2:sample_rate=48000").arg(hz[i]), "-ac",
                                     QString::number(counts[i]), "-c:a", "aac", "-b:a", "96k", part});
        QFile f(part);
        if (f.open(QIODevice::ReadOnly)) joined += f.readAll();
    }
    const QString adts = m_clips.filePath(idHex + ".aac");
    QFile out(adts);
    if (out.open(QIODevice::WriteOnly)) out.write(joined);
    out.close();
    return MakeClip(idHex, {"-i", adts, "-c", "copy", "-f", "mp4"});
}

CourseRow TestDecoder::Item(const Clip& clip, const QString& folder) const {
    CourseRow r;
    r.id = clip.id;
    r.size[0] = clip.size;
    r.cdn[0] = 1;
    r.folder = folder;
    return r;
}

void TestDecoder::initTestCase() {
    m_audio = nullSinkAvailable();
    m_settings = std::make_unique<Settings>();
    Settings::setInstance(m_settings.get());
    const QStringList aac{"-c:a", "aac", "-b:a", "96k"};
    const QStringList h264{"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"};
    m_tone = MakeClip(
        "a00000000000000000000001",
        QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=6:sample_rate=48000", "-ac", "2"} +
            aac);
    // Key frames every 2 s: at 0, 2, 4, ... 10.
    m_video = MakeClip("a00000000000000000000002",
                       QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=12:sample_rate=48000",
                                   "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=12"} +
                           aac + h264 + QStringList{"-g", "50", "-keyint_min", "50", "-sc_threshold", "0"});
    // A white flash (video) and a 1 kHz beep (audio) at every whole second from 1 s.
    m_flash = MakeClip("a00000000000000000000003",
                       QStringList{"-f", "lavfi", "-i", "sine=frequency=1000:duration=7:sample_rate=48000",
                                   "-f", "lavfi", "-i", "color=black:size=160x120:rate=25:duration=7", "-af",
                                   "volume=volume=0:enable='not(gte(t,1)*lt(mod(t,1),0.1))'", "-vf",
                                   "drawbox=color=white:t=fill:enable='gte(t,1)*lt(mod(t,1),0.08)'"} +
                           aac + h264 + QStringList{"-g", "25"});
    // About 5 MB: streams for several seconds at the rates the tests set.
    m_big =
        MakeClip("a00000000000000000000004",
                 QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=12:sample_rate=48000", "-f",
                             "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=12"} +
                     aac + h264 + QStringList{"-b:v", "3M", "-maxrate", "3M", "-bufsize", "1M", "-g", "25"});
    // Ten minutes of quiet mono audio at a low bit rate.
    m_long = MakeClip("a00000000000000000000005",
                      QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=600:sample_rate=16000",
                                  "-ac", "1", "-c:a", "aac", "-b:a", "24k"});
    // One flat colour, 4:2:0 like every course video.
    m_colour = MakeClip("a00000000000000000000006",
                        QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=3:sample_rate=48000",
                                    "-f", "lavfi", "-i", "color=c=0x2080E0:size=640x360:rate=25:duration=3"} +
                            aac + h264);
    QVERIFY(m_tone.size > 0 && m_video.size > 0 && m_flash.size > 0 && m_big.size > 0 && m_long.size > 0 &&
            m_colour.size > 0);
    if (ContentServer::Available())
        for (const Clip* c : {&m_tone, &m_video, &m_big, &m_long}) {
            QFile f(c->path);
            f.open(QIODevice::ReadOnly);
            m_server.Put(QFileInfo(c->path).fileName(), f.readAll());
        }
}

void TestDecoder::init() {
    *m_settings = Settings();
    Settings::setInstance(m_settings.get());
    m_local = std::make_unique<QTemporaryDir>();
    h = std::make_unique<MediaHarness>();
    h->decoder->SetCourse(m_local->path(), m_server.RemoteBase());
    if (ContentServer::Available()) m_server.Reset();
}

void TestDecoder::cleanup() {
    h.reset();
    m_local.reset();
}

std::vector<int16_t> TestDecoder::PlayRecorded(const Clip& clip, const std::function<void()>& duringPlay) {
    QFile::copy(clip.path, m_local->filePath(QFileInfo(clip.path).fileName()));
    MonitorRecorder rec;
    if (!rec.Start()) return {};
    h->Play(Item(clip, m_local->path()));
    if (duringPlay) duringPlay();
    waitFor([&] { return h->playing.contains({-2, false}) || !h->errors.isEmpty(); }, 30000);
    QTest::qWait(300);
    h->StopAndWait();
    return rec.Stop();
}

void TestDecoder::toneAtRate_data() {
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("tolerance");
    QTest::newRow("1.0") << 1.0 << 0.02;
    QTest::newRow("2.0") << 2.0 << 0.05;
}

void TestDecoder::toneAtRate() {
    NEEDS_AUDIO();
    QFETCH(double, rate);
    QFETCH(double, tolerance);
    h->decoder->SetRate(rate);
    const auto samples = PlayRecorded(m_tone);
    QVERIFY(h->errors.isEmpty());
    QCOMPARE(h->started, 1);
    QCOMPARE(h->startedSize, qMakePair(0, 0));
    const double heard = loudSeconds(samples);
    const Span s = soundSpan(samples);
    const double hz = frequency(samples, s.first, s.last);
    qInfo("rate %.1f: heard %.3f s of a 6 s item, %.1f Hz", rate, heard, hz);
    QVERIFY2(std::abs(heard - 6.0 / rate) < 6.0 / rate * tolerance, qPrintable(QString::number(heard)));
    QVERIFY2(std::abs(hz - 440) < 3, qPrintable(QString::number(hz)));
}

void TestDecoder::gainHalvesLoudness() {
    NEEDS_AUDIO();
    const auto samples = PlayRecorded(m_tone, [&] {
        QVERIFY(waitFor([&] { return h->LastSecond() >= 3; }, 10000));
        h->decoder->SetGain(0.5);
    });
    const Span s = soundSpan(samples);
    const qint64 rate = MonitorRecorder::rate;
    // Decoding runs ahead of the sound by the queue and the device buffer, so
    // the change is heard before the third second; the ends are left out.
    const double before = rms(samples, s.first + rate / 2, s.first + rate * 3 / 2);
    const double after = rms(samples, s.last - rate * 3 / 2, s.last - rate / 2);
    qInfo("RMS %.0f before, %.0f after gain 0.5 (ratio %.3f)", before, after, after / before);
    QVERIFY(std::abs(after / before - 0.5) < 0.05);
}

void TestDecoder::outputFormats_data() {
    QTest::addColumn<QString>("asample");
    QTest::addColumn<int>("amono");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::newRow("Int16 stereo") << "Int16" << 0 << int(QAudioFormat::SignedInt) << 16 << 2;
    QTest::newRow("Int32 mono") << "Int32" << 1 << int(QAudioFormat::SignedInt) << 32 << 1;
    QTest::newRow("Float stereo") << "Float" << 0 << int(QAudioFormat::Float) << 32 << 2;
    QTest::newRow("UInt8 mono") << "UInt8" << 1 << int(QAudioFormat::UnSignedInt) << 8 << 1;
}

void TestDecoder::outputFormats() {
    NEEDS_AUDIO();
    QFETCH(QString, asample);
    QFETCH(int, amono);
    QFETCH(int, type);
    QFETCH(int, bits);
    QFETCH(int, channels);
    m_settings->asample = asample;
    m_settings->amono = amono;
    m_settings->arate = 32000;
    auto tap = std::make_shared<Tap>();
    h->decoder->player()->SetSinkFactory([tap] { return std::make_unique<TapSink>(tap); });
    PlayRecorded(m_tone);
    QVERIFY(h->errors.isEmpty());
    QMutexLocker l(&tap->lock);
    QCOMPARE(int(tap->format.sampleType()), type);
    QCOMPARE(tap->format.sampleSize(), bits);
    QCOMPARE(tap->format.channelCount(), channels);
    QCOMPARE(tap->format.sampleRate(), 32000);
    const auto wave = firstChannel(tap->written, tap->format);
    const double seconds = double(wave.size()) / 32000;
    // frequency() counts at the recorder's rate; scale to the output's.
    const double hz = frequency(wave, 0, qint64(wave.size())) * 32000 / MonitorRecorder::rate;
    qInfo("%s: %.3f s written, %.1f Hz", qPrintable(asample), seconds, hz);
    QVERIFY(std::abs(seconds - 6) < 0.12);
    QVERIFY(std::abs(hz - 440) < 3);
}

void TestDecoder::scaledColoursKept_data() {
    QTest::addColumn<int>("quality");
    QTest::newRow("High (bicubic)") << 1;
    QTest::newRow("Medium (bilinear)") << 2;
    QTest::newRow("Low (nearest)") << 3;
}

// Resized and converted to RGB32 at every quality, a flat colour stays that
// colour (channel order, range and matrix of the conversion).
void TestDecoder::scaledColoursKept() {
    NEEDS_AUDIO();
    QFETCH(int, quality);
    m_settings->vquality = quality;
    QFile::copy(m_colour.path, m_local->filePath(QFileInfo(m_colour.path).fileName()));
    h->decoder->Resize(333, 333); // 333 x 187, rounded for the scaler: 336 x 188
    h->Play(Item(m_colour, m_local->path()));
    QVERIFY(waitFor([&] { return h->paints.size() >= 5 || !h->errors.isEmpty(); }, 10000));
    QVERIFY(h->errors.isEmpty());
    const auto p = h->paints.last();
    QCOMPARE(qMakePair(p.width, p.height), qMakePair(336, 188));
    const QColor c = QColor::fromRgb(p.centre);
    qInfo("centre %d,%d,%d", c.red(), c.green(), c.blue());
    QVERIFY(qAbs(c.red() - 0x20) <= 4 && qAbs(c.green() - 0x80) <= 4 && qAbs(c.blue() - 0xE0) <= 4);
}

void TestDecoder::videoFramesFollowSize_data() {
    QTest::addColumn<bool>("gpu");
    QTest::newRow("scaled to RGB") << false;
    QTest::newRow("GPU path") << true;
}

void TestDecoder::videoFramesFollowSize() {
    NEEDS_AUDIO();
    QFETCH(bool, gpu);
    m_settings->vgpu = gpu;
    QFile::copy(m_video.path, m_local->filePath(QFileInfo(m_video.path).fileName()));
    h->decoder->Resize(160, 160); // keeps the aspect: 160 x 120
    h->Play(Item(m_video, m_local->path()));
    QVERIFY(waitFor([&] { return h->paints.size() >= 10; }, 10000));
    QCOMPARE(h->startedSize, qMakePair(320, 240));
    qInfo("Play to Started %lld ms, to first Paint %lld ms", h->startedAtMs - h->playAtMs,
          h->paints.first().atMs - h->playAtMs);
    const auto first = h->paints.first();
    QCOMPARE(first.width, gpu ? 320 : 160);
    QCOMPARE(first.height, gpu ? 240 : 120);
    h->decoder->Resize(80, 80);
    QTest::qWait(1500);
    const auto later = h->paints.last();
    QCOMPARE(later.width, gpu ? 320 : 80);
    QCOMPARE(later.height, gpu ? 240 : 60);
    // Frames keep following the media clock: 25 per media second, a few may be
    // dropped when the machine is busy. Counted against media time, not wall
    // time, so a loaded machine slows both alike.
    const int fromSecond = h->LastSecond();
    const int before = h->paints.size();
    QVERIFY(waitFor([&] { return h->LastSecond() >= fromSecond + 2; }, 10000));
    const int perSecond = (h->paints.size() - before) / 2;
    QVERIFY2(perSecond >= 15 && perSecond <= 30, qPrintable(QString::number(perSecond)));
    h->StopAndWait();
    QVERIFY(h->errors.isEmpty());
}

void TestDecoder::scaledSizeTakesFastWidths_data() {
    QTest::addColumn<QSize>("video");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QSize>("scaled");
    // Side panel open: the 927 x 521 rectangle of a 1080p video.
    QTest::newRow("927 wide") << QSize(1920, 1080) << QSize(927, 600) << QSize(928, 522);
    QTest::newRow("928 wide") << QSize(1920, 1080) << QSize(928, 600) << QSize(928, 522);
    QTest::newRow("panel closed") << QSize(1920, 1080) << QSize(1276, 718) << QSize(1280, 718);
    QTest::newRow("height bound") << QSize(1280, 720) << QSize(2000, 500) << QSize(896, 500);
    QTest::newRow("tiny") << QSize(1280, 720) << QSize(5, 3) << QSize(16, 4);
    QTest::newRow("no area yet") << QSize(320, 240) << QSize(0, 0) << QSize(320, 240);
    QTest::newRow("no video") << QSize(0, 0) << QSize(640, 480) << QSize(0, 0);
}

// The scaler gets a width that is a multiple of 16 and an even height, within
// 8 pixels of the area's video rectangle (which the surface fills exactly).
void TestDecoder::scaledSizeTakesFastWidths() {
    QFETCH(QSize, video);
    QFETCH(QSize, area);
    QFETCH(QSize, scaled);
    QCOMPARE(Decoder::ScaledSize(video.width(), video.height(), area.width(), area.height()), scaled);
}

namespace {
// Sends one more request from inside the loop's round, right after the
// round's commands went out: the moment a request from the GUI thread can
// meet the loop there.
class LateRequestDecoder : public Decoder {
public:
    std::atomic<bool> armed{false};
    std::function<void(Decoder*)> request;

protected:
    void RequestsApplied() override {
        if (armed.exchange(false)) request(this);
    }
};
} // namespace

void TestDecoder::requestDuringCommandsIsKept() {
    NEEDS_AUDIO();
    auto* d = new LateRequestDecoder;
    d->request = [](Decoder* self) { self->Resize(80, 80); };
    h = std::make_unique<MediaHarness>(d);
    h->decoder->SetCourse(m_local->path(), QString());
    QFile::copy(m_video.path, m_local->filePath(QFileInfo(m_video.path).fileName()));
    h->Play(Item(m_video, m_local->path()));
    QVERIFY(waitFor([&] { return h->paints.size() >= 5; }, 10000));
    QCOMPARE(h->paints.last().width, 320);
    d->Resize(160, 160); // sent in the next round, which then asks for 80 x 80
    d->armed = true;
    QVERIFY(waitFor([&] { return !d->armed; }, 5000));
    QTest::qWait(1500);
    h->StopAndWait();
    QCOMPARE(h->paints.last().width, 80);
    QCOMPARE(h->paints.last().height, 60);
}

// Memory that runs out inside a play ends it with the numbered error (600,
// out of memory) on the overlay, not in a terminated process; the next play
// works.
void TestDecoder::outOfMemoryEndsInError() {
    NEEDS_AUDIO();
    auto* d = new LateRequestDecoder;
    d->request = [](Decoder*) { throw std::bad_alloc(); };
    h = std::make_unique<MediaHarness>(d);
    h->decoder->SetCourse(m_local->path(), QString());
    QFile::copy(m_tone.path, m_local->filePath(QFileInfo(m_tone.path).fileName()));
    h->Play(Item(m_tone, m_local->path()));
    QVERIFY(waitFor([&] { return h->LastSecond() >= 1; }, 10000));
    d->armed = true;
    QVERIFY(waitFor([&] { return !h->errors.isEmpty(); }, 5000));
    QVERIFY(waitFor([&] { return h->decoder->PendingPlays() == 0; }, 5000));
    QCOMPARE(h->errors.size(), 1);
    QCOMPARE(h->errors[0].code, 600);
    QCOMPARE(h->errors[0].detail, AVERROR(ENOMEM));
    h->Clear();
    h->Play(Item(m_tone, m_local->path()));
    QVERIFY(waitFor([&] { return h->LastSecond() >= 1; }, 10000));
    h->StopAndWait();
    QVERIFY(h->errors.isEmpty());
}

// AAC whose channel count changes inside the stream (mono, then stereo: the
// decoder switches when the frames' elements change): the audio graph is
// built again for the new frames and every part is heard at its pitch.
void TestDecoder::channelCountChangesMidStream() {
    NEEDS_AUDIO();
    const Clip clip = MakeJoinedClip("a00000000000000000000007", {1, 2, 1}, {440, 660, 550});
    QVERIFY(clip.size > 0);
    const auto samples = PlayRecorded(clip);
    QVERIFY2(h->errors.isEmpty(), qPrintable(QString::number(h->errors.value(0).code)));
    QVERIFY(h->playing.contains({-2, false}));
    const Span s = soundSpan(samples);
    const double heard = loudSeconds(samples);
    const qint64 rate = MonitorRecorder::rate;
    const double hz1 = frequency(samples, s.first + rate / 2, s.first + rate * 3 / 2);
    const double hz2 = frequency(samples, s.first + rate * 5 / 2, s.first + rate * 7 / 2);
    qInfo("heard %.3f s of 6 s: %.1f Hz, then %.1f Hz", heard, hz1, hz2);
    QVERIFY2(std::abs(heard - 6.0) < 0.3, qPrintable(QString::number(heard)));
    QVERIFY2(std::abs(hz1 - 440) < 3, qPrintable(QString::number(hz1)));
    QVERIFY2(std::abs(hz2 - 660) < 3, qPrintable(QString::number(hz2)));
}

// A 12 s clip played to its end on the null sink: every frame handed to the
// surface is painted before the next replaces it. The harness's surface model
// repaints through the event loop, so a machine too busy to run it within the
// pictures' spacing loses one now and then: at most 1 in 100 is allowed.
void TestDecoder::everyFrameHandedOverIsPainted() {
    NEEDS_AUDIO();
    h->keepPixels = false;
    QFile::copy(m_video.path, m_local->filePath(QFileInfo(m_video.path).fileName()));
    h->Play(Item(m_video, m_local->path()));
    QVERIFY(waitFor([&] { return h->playing.contains({-2, false}) || !h->errors.isEmpty(); }, 40000));
    QTest::qWait(100);
    h->StopAndWait();
    QVERIFY(h->errors.isEmpty());
    qInfo("frames: %d in the media, %d skipped by the decoder, %d handed over, %d painted, %d underruns",
          h->decoder->FramesDecoded(), h->decoder->FramesSkipped(), int(h->paints.size()), h->framesPainted,
          h->decoder->player()->Underruns());
    QVERIFY(h->decoder->FramesDecoded() >= 300); // then the first frames again, rewound
    QVERIFY(h->paints.size() > 250);
    QCOMPARE(h->framesPainted + h->framesMerged, int(h->paints.size()));
    QVERIFY2(h->framesMerged <= h->paints.size() / 100, qPrintable(QString::number(h->framesMerged)));
}

// Decoding runs ahead of the sound until the Player's queue is full; the
// pictures that holds (decoded, not yet handed to the surface) stay few, as
// the queue's count is mostly small sound frames: about 160 ms of media in
// the queue and the 100-130 ms of sound the device and the FIFO hold ahead of
// the pictures waiting for it, so 7 to 9 pictures at 30 per second (15 with
// sound frames of 1,024 samples).
void TestDecoder::fewPicturesHeldAhead() {
    NEEDS_AUDIO();
    h->keepPixels = false;
    QFile::copy(m_video.path, m_local->filePath(QFileInfo(m_video.path).fileName()));
    h->Play(Item(m_video, m_local->path()));
    QVERIFY(waitFor([&] { return h->paints.size() >= 10 || !h->errors.isEmpty(); }, 10000));
    int most = 0;
    for (int i = 0; i < 60; ++i) { // 3 s of the play
        QTest::qWait(50);
        const int held = h->decoder->FramesDecoded() - h->decoder->FramesSkipped() - int(h->paints.size());
        most = qMax(most, held);
    }
    h->StopAndWait();
    QVERIFY(h->errors.isEmpty());
    qInfo("at most %d pictures held ahead (%d frames of sound and pictures in the bound)", most,
          int(Player::queueBound) + 1);
    QVERIFY2(most <= 10, qPrintable(QString::number(most)));
    QCOMPARE(h->decoder->player()->Underruns(), 0);
}

void TestDecoder::noFrameSkippedWhileSoundKeepsUp_data() {
    QTest::addColumn<int>("seekTo");
    QTest::newRow("from the start to the end") << -1;
    QTest::newRow("after a seek") << 8;
}

// A frame is skipped only when decoding is behind the sound. At the start and
// right after a seek the queue is short because the device takes its first
// fill: the first pictures are shown, not skipped, and the pictures the
// decoder holds back for reordering come out at the end. (A device that
// really ran short may skip: the check holds when it reported no underrun.)
void TestDecoder::noFrameSkippedWhileSoundKeepsUp() {
    NEEDS_AUDIO();
    QFETCH(int, seekTo);
    h->keepPixels = false;
    QFile::copy(m_video.path, m_local->filePath(QFileInfo(m_video.path).fileName()));
    int paintsAtEnd = -1;
    connect(h->decoder.get(), &Decoder::Playing, this, [&](int second) {
        if (second == -2 && paintsAtEnd < 0) paintsAtEnd = h->paints.size();
    });
    h->Play(Item(m_video, m_local->path()));
    if (seekTo >= 0) {
        QVERIFY(waitFor([&] { return h->LastSecond() >= 2 || !h->errors.isEmpty(); }, 10000));
        h->decoder->Seek(seekTo, 1);
    }
    QVERIFY(waitFor([&] { return paintsAtEnd >= 0 || !h->errors.isEmpty(); }, 40000));
    const int skipped = h->decoder->FramesSkipped();
    const int underruns = h->decoder->player()->Underruns();
    h->StopAndWait();
    QVERIFY(h->errors.isEmpty());
    qInfo("%d skipped, %d handed over before the end, %d underruns", skipped, paintsAtEnd, underruns);
    if (underruns > 0) QSKIP("the sound device ran short: skipping frames was allowed");
    QCOMPARE(skipped, 0);
    if (seekTo < 0) QCOMPARE(paintsAtEnd, 12 * 25); // every frame of the media
}

void TestDecoder::fastRateDropsEverySecondFrame() {
    NEEDS_AUDIO();
    QFile::copy(m_video.path, m_local->filePath(QFileInfo(m_video.path).fileName()));
    h->decoder->SetRate(2.0);
    h->Play(Item(m_video, m_local->path()));
    QVERIFY(waitFor([&] { return h->LastSecond() >= 2; }, 10000));
    // Measured from one reported second to four media seconds later, so the
    // count does not depend on how busy the machine is.
    const int second = h->LastSecond() + 1;
    QVERIFY(waitFor([&] { return h->LastSecond() >= second; }, 10000));
    const int paints = h->paints.size();
    QElapsedTimer wall;
    wall.start();
    QVERIFY(waitFor([&] { return h->LastSecond() >= second + 4; }, 15000));
    const int shown = h->paints.size() - paints;
    qInfo("rate 2.0: %d frames shown while the media advanced 4 s in %lld ms", shown, wall.elapsed());
    // Two media seconds a wall second (loosely: a busy machine may lag).
    QVERIFY2(wall.elapsed() < 3500, qPrintable(QString::number(wall.elapsed())));
    // Every second frame of 25 per media second: 50 in four media seconds.
    QVERIFY2(shown >= 40 && shown <= 56, qPrintable(QString::number(shown)));
    h->StopAndWait();
}

void TestDecoder::seekLandsOnKeyFrames_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("keyFrame");
    // Key frames at 0, 2, 4, ...: a tie goes forward.
    QTest::newRow("nearest") << 0 << 7 << 8;
    QTest::newRow("backward") << 1 << 7 << 6;
    QTest::newRow("forward") << 16 << 7 << 8;
    QTest::newRow("nearest back in time") << 0 << 1 << 2;
}

void TestDecoder::seekLandsOnKeyFrames() {
    NEEDS_AUDIO();
    QFETCH(int, mode);
    QFETCH(int, target);
    QFETCH(int, keyFrame);
    // What the container's rules choose from about 4 s in: the key frame,
    // and the second of the first audio packet after it.
    VeloReader reader;
    QCOMPARE(reader.OpenFile(m_video.path.toStdString()), 0);
    PacketPtr pkt(av_packet_alloc());
    while (reader.ReadPacket(pkt.get()) == 0 && pkt->pts < 4200000)
        av_packet_unref(pkt.get());
    av_packet_unref(pkt.get());
    reader.Seek(1, qint64(target) * 1000000, mode);
    QCOMPARE(reader.ReadPacket(pkt.get()), 0);
    QCOMPARE(pkt->stream_index, 1);
    QVERIFY(pkt->flags & AV_PKT_FLAG_KEY);
    while (pkt->stream_index != 0) {
        av_packet_unref(pkt.get());
        QCOMPARE(reader.ReadPacket(pkt.get()), 0);
    }
    const int landing = int(pkt->pts / 1000000);
    QVERIFY(std::abs(pkt->pts - qint64(keyFrame) * 1000000) < 100000);
    QFile::copy(m_video.path, m_local->filePath(QFileInfo(m_video.path).fileName()));
    h->Play(Item(m_video, m_local->path()));
    QVERIFY(waitFor([&] { return h->LastSecond() >= 4; }, 10000));
    h->playing.clear();
    h->decoder->Seek(target, mode);
    QVERIFY(waitFor([&] { return h->playing.size() > 0; }, 5000));
    QCOMPARE(h->playing.first(), qMakePair(landing, true));
    h->StopAndWait();
}

void TestDecoder::seekWhilePausedShowsOneFrame() {
    NEEDS_AUDIO();
    QFile::copy(m_video.path, m_local->filePath(QFileInfo(m_video.path).fileName()));
    h->Play(Item(m_video, m_local->path()));
    QVERIFY(waitFor([&] { return h->LastSecond() >= 2; }, 10000));
    QCOMPARE(h->decoder->PlayPause(0), false);
    QTest::qWait(300);
    h->paints.clear();
    h->decoder->Seek(8, 0);
    QVERIFY(waitFor([&] { return !h->paints.isEmpty(); }, 3000));
    QTest::qWait(700);
    QCOMPARE(h->paints.size(), 1); // the first frame at the new place, then still paused
    QVERIFY(!h->decoder->player()->IsPlaying());
    QCOMPARE(h->decoder->PlayPause(-1), true);
    QVERIFY(waitFor([&] { return h->paints.size() > 10; }, 3000));
    h->StopAndWait();
}

void TestDecoder::endRewindsAndPauses() {
    NEEDS_AUDIO();
    QFile::copy(m_tone.path, m_local->filePath(QFileInfo(m_tone.path).fileName()));
    h->Play(Item(m_tone, m_local->path()));
    QVERIFY(waitFor([&] { return h->playing.contains({-2, false}); }, 15000));
    QTest::qWait(500);
    QVERIFY(!h->decoder->player()->IsPlaying());
    // Rewound to the start: decoding refills the queue, then waits, paused.
    const int end = h->playing.indexOf({-2, false});
    QVERIFY(h->playing.size() > end + 1);
    QCOMPARE(h->playing[end + 1], qMakePair(0, true));
    QVERIFY(h->LastSecond() <= 1);
    const int reports = h->playing.size();
    QTest::qWait(500);
    QCOMPARE(h->playing.size(), reports);
    QVERIFY(h->decoder->PlayPause(-1));
    QVERIFY(waitFor([&] { return h->LastSecond() >= 3; }, 5000));
    h->StopAndWait();
    QVERIFY(h->errors.isEmpty());
}

void TestDecoder::avSync() {
    NEEDS_AUDIO();
    QFile::copy(m_flash.path, m_local->filePath(QFileInfo(m_flash.path).fileName()));
    MonitorRecorder rec;
    QVERIFY(rec.Start());
    const qint64 anchorMs = h->clock.elapsed(); // when sample rec.Anchor() was recorded
    h->Play(Item(m_flash, m_local->path()));
    QVERIFY(waitFor([&] { return h->playing.contains({-2, false}); }, 20000));
    QTest::qWait(300);
    h->StopAndWait();
    const auto samples = rec.Stop();
    // Onsets of flashes (painted) and beeps (heard), in harness milliseconds.
    QList<qint64> flashes, beeps;
    bool lit = false;
    for (const auto& p : h->paints) {
        if (p.meanLuma > 128 && !lit) flashes << p.atMs;
        lit = p.meanLuma > 128;
    }
    const qint64 gap = MonitorRecorder::rate / 5;
    qint64 last = -gap;
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs(int(samples[i])) > 3000) {
            if (qint64(i) - last >= gap)
                beeps << anchorMs + (qint64(i) - rec.Anchor()) * 1000 / MonitorRecorder::rate;
            last = qint64(i);
        }
    qInfo() << "flash frames released at" << flashes;
    qInfo() << "beeps heard at" << beeps;
    QCOMPARE(flashes.size(), 6);
    QCOMPARE(beeps.size(), 6);
    for (int i = 0; i < 6; ++i) {
        const qint64 d = beeps[i] - flashes[i];
        qInfo("flash %d: beep onset - flash release = %lld ms", i + 1, d);
        // A picture waits for the sound the device holds ahead of it: 40 ms,
        // plus what the monitor recording itself lags (its 10 ms fragments
        // and the null sink's latency).
        QVERIFY2(std::abs(d) <= 40 + 30, qPrintable(QString::number(d)));
    }
}

void TestDecoder::localFailures_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    QTest::newRow("not a velo file") << "garbage" << 602;
    QTest::newRow("folder cannot hold the file") << "nofolder" << 11;
    // "Delete Files" removed the course's folder: it is made again and the
    // file fills from the server.
    QTest::newRow("course folder removed") << "removed" << 0;
}

void TestDecoder::localFailures() {
    QFETCH(QString, kind);
    QFETCH(int, code);
    CourseRow item = Item(m_tone, m_local->path());
    if (kind == "garbage") {
        QFile f(m_local->filePath(QFileInfo(m_tone.path).fileName()));
        f.open(QIODevice::WriteOnly);
        f.write(ContentServer::RandomBytes(m_tone.size));
    } else if (kind == "nofolder") {
        h->decoder->SetCourse(m_local->filePath("missing/folder"), m_server.RemoteBase());
    } else {
        NEEDS_SERVER();
        h->decoder->SetCourse(m_local->filePath("removed"), m_server.RemoteBase());
    }
    h->Play(item);
    if (code == 0) {
        const QFileInfo file(m_local->filePath("removed/" + QFileInfo(m_tone.path).fileName()));
        QVERIFY(waitFor([&] { return QFileInfo(file.filePath()).size() == m_tone.size && h->started > 0; },
                        30000));
        h->StopAndWait();
        QVERIFY(h->errors.isEmpty());
        return;
    }
    QVERIFY(waitFor([&] { return h->decoder->PendingPlays() == 0; }, 5000));
    QTest::qWait(100);
    QCOMPARE(h->errors.size(), 1);
    QCOMPARE(h->errors[0].code, code);
    QCOMPARE(h->started, 0);
}

std::pair<QString, QString> TestDecoder::ClipAndNoMedia() {
    const QString video = m_local->filePath(QFileInfo(m_video.path).fileName());
    QFile::copy(m_video.path, video);
    const QString bad = m_local->filePath(QFileInfo(m_tone.path).fileName());
    QFile f(bad);
    if (f.open(QIODevice::WriteOnly)) f.write(ContentServer::RandomBytes(m_tone.size));
    return {video, bad};
}

void TestDecoder::harnessLeaksNothing() {
    NEEDS_AUDIO();
    // The harness tool built with LeakSanitizer: a play with a seek, and a
    // play that fails, each to its end.
    const auto [video, bad] = ClipAndNoMedia();
    const QList<QPair<QStringList, int>> runs{{{video, "--seconds", "4", "--seek", "8"}, 0}, {{bad}, 1}};
    for (const auto& run : runs) {
        QProcess p;
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(MEDIAPLAY_LSAN, run.first);
        QVERIFY(p.waitForFinished(60000));
        const QByteArray err = p.readAllStandardError();
        const QByteArray out = p.readAllStandardOutput();
        qInfo("%s", out.trimmed().constData());
        QVERIFY2(!err.contains("LeakSanitizer"), err.constData());
        QCOMPARE(p.exitCode(), run.second);
    }
}

void TestDecoder::playsWithLibrariesLoadedLate() {
    NEEDS_AUDIO();
    // The harness tool as the player's executable is built: FFmpeg is not
    // among the libraries the system loads at start; its functions are
    // forwarders that load it on their first call (from the Decoder, Player
    // and main threads alike).
    QVERIFY2(QFileInfo(MEDIAPLAY_LATE).isExecutable(), MEDIAPLAY_LATE);
    const QByteArray needed = LinkedLibraries(MEDIAPLAY_LATE);
    QVERIFY(needed.contains("libQt5Core"));
    QVERIFY2(!NamesMediaLibraries(needed), needed.constData());

    const auto [video, bad] = ClipAndNoMedia();
    // A play with a seek, and one whose file is not media: the error comes
    // back through the same forwarders.
    const QList<QPair<QStringList, int>> runs{{{video, "--seconds", "3", "--seek", "8"}, 0}, {{bad}, 1}};
    for (const auto& run : runs) {
        QProcess p;
        p.start(MEDIAPLAY_LATE, run.first);
        QVERIFY(p.waitForFinished(60000));
        const QByteArray out = p.readAllStandardOutput();
        QVERIFY2(p.exitCode() == run.second, (out + p.readAllStandardError()).constData());
        QMap<QByteArray, int> figures;
        for (const QByteArray& pair : out.trimmed().split(' '))
            figures.insert(pair.split('=').value(0), pair.split('=').value(1).toInt());
        if (run.second == 0) {
            QVERIFY2(figures.value("frames_painted") >= 10, out.constData());
            QCOMPARE(figures.value("frames_dropped"), 0);
            QVERIFY2(figures.value("seek_to_paint_ms") >= 0, out.constData());
        } else {
            QVERIFY2(figures.value("error") > 0, out.constData());
        }
    }
}

void TestDecoder::streamsWhileFilling() {
    NEEDS_SERVER();
    m_settings->pcache = 1;
    m_server.Faults(R"({"rules":[{"host":"dl*","rate":1048576}]})");
    const QString local = m_local->filePath(QFileInfo(m_big.path).fileName());
    h->Play(Item(m_big, m_local->path()));
    QVERIFY(waitFor([&] { return h->LastSecond() >= 1; }, 10000));
    // Playing from the first second while most of the file is still to come.
    QVERIFY2(QFileInfo(local).size() < m_big.size * 2 / 3,
             qPrintable(QString::number(QFileInfo(local).size())));
    QVERIFY(!h->downloading.isEmpty());
    QVERIFY(waitFor([&] { return h->playing.contains({-2, false}); }, 30000));
    h->StopAndWait();
    QVERIFY(h->errors.isEmpty());
    QFile a(local), b(m_big.path);
    a.open(QIODevice::ReadOnly);
    b.open(QIODevice::ReadOnly);
    QVERIFY(a.readAll() == b.readAll());
    QCOMPARE(h->downloading.last(), 12);
}

void TestDecoder::interruptedPlayResumes() {
    NEEDS_SERVER();
    m_server.Faults(R"({"rules":[{"host":"dl*","rate":524288}]})");
    const QString local = m_local->filePath(QFileInfo(m_big.path).fileName());
    h->Play(Item(m_big, m_local->path()));
    QVERIFY(waitFor([&] { return QFileInfo(local).size() > 1500000; }, 10000));
    h->StopAndWait();
    const qint64 partial = QFileInfo(local).size();
    QVERIFY(partial < m_big.size);
    QVERIFY(h->errors.isEmpty()); // a stop says nothing

    m_server.Reset();
    h->Clear();
    h->Play(Item(m_big, m_local->path()));
    QVERIFY(waitFor([&] { return h->playing.contains({-2, false}); }, 30000));
    h->StopAndWait();
    auto log = m_server.Log();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].query.queryItemValue("bytes"), QString::number(ContentOverlap::From(partial)));
    QCOMPARE(QFileInfo(local).size(), m_big.size);

    // Complete: no request at all.
    m_server.Reset();
    h->Clear();
    h->Play(Item(m_big, m_local->path()));
    QVERIFY(waitFor([&] { return h->LastSecond() >= 1; }, 10000));
    h->StopAndWait();
    QCOMPARE(m_server.Log().size(), 0);
}

void TestDecoder::seekBeyondAvailableIsIgnored() {
    NEEDS_SERVER();
    NEEDS_AUDIO();
    m_settings->pcache = 1;
    m_server.Faults(R"({"rules":[{"host":"dl*","rate":400000}]})");
    h->Play(Item(m_big, m_local->path()));
    QVERIFY(waitFor([&] { return h->LastSecond() >= 1; }, 15000));
    const int available = h->decoder->Available();
    QVERIFY2(available < 10, qPrintable(QString::number(available)));
    h->playing.clear();
    h->decoder->Seek(11, 0);
    QTest::qWait(500);
    for (const auto& p : h->playing)
        QVERIFY(!p.second);
    h->StopAndWait();
}

void TestDecoder::resumeFromStoredSecond_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("first");
    QTest::addColumn<bool>("afterSeek");
    QTest::newRow("100 of 600 with 200 on disk") << 100 << 100 << true;
    QTest::newRow("only 20 s left") << 580 << 0 << false;
    QTest::newRow("stored 0") << 0 << 0 << false;
}

void TestDecoder::resumeFromStoredSecond() {
    NEEDS_SERVER();
    NEEDS_AUDIO();
    QFETCH(int, stored);
    QFETCH(int, first);
    QFETCH(bool, afterSeek);
    // The first 200 s on disk; the rest trickles in.
    VeloReader reader;
    QCOMPARE(reader.OpenFile(m_long.path.toStdString()), 0);
    qint64 cut = m_long.size;
    for (uint32_t i = 0; i < reader.AudioCount(); ++i)
        if (reader.AudioEntries()[i].timestamp >= 201000000LL) {
            cut = reader.AudioEntries()[i].pos;
            break;
        }
    // Where an audio-only seek to the stored second lands (a packet's time
    // is the sum of the whole-microsecond packet durations before it).
    int landing = first;
    if (afterSeek) {
        reader.Seek(0, qint64(stored) * 1000000, AVSEEK_FLAG_ANY);
        PacketPtr pkt(av_packet_alloc());
        QCOMPARE(reader.ReadPacket(pkt.get()), 0);
        landing = int(pkt->pts / 1000000);
        QVERIFY(landing == stored || landing == stored - 1);
    }
    reader.Close();
    QFile src(m_long.path);
    src.open(QIODevice::ReadOnly);
    QFile part(m_local->filePath(QFileInfo(m_long.path).fileName()));
    part.open(QIODevice::WriteOnly);
    part.write(src.read(cut));
    part.close();
    m_server.Faults(R"({"rules":[{"host":"dl*","rate":2000}]})");
    h->Play(Item(m_long, m_local->path()), stored);
    QVERIFY(waitFor([&] { return !h->playing.isEmpty() && h->LastSecond() >= 0; }, 10000));
    QCOMPARE(h->playing.first(), qMakePair(-1, false));
    QCOMPARE(h->playing[1], qMakePair(landing, afterSeek));
    h->StopAndWait();
}

void TestDecoder::serverFailuresReachError_data() {
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<int>("code");
    QTest::newRow("every pair moved away") << QByteArray(R"({"rules":[{"host":"dl*","status":302}]})") << 580;
    QTest::newRow("server error 503") << QByteArray(R"({"rules":[{"host":"dl*","status":503}]})") << 503;
}

void TestDecoder::serverFailuresReachError() {
    NEEDS_SERVER();
    QFETCH(QByteArray, faults);
    QFETCH(int, code);
    m_server.Faults(faults);
    h->Play(Item(m_video, m_local->path()));
    QVERIFY(waitFor([&] { return h->decoder->PendingPlays() == 0; }, 10000));
    QTest::qWait(100);
    QCOMPARE(h->errors.size(), 1);
    QCOMPARE(h->errors[0].code, code);
    QVERIFY(!h->loading.isEmpty());
}

void TestDecoder::stopWhileBufferingIsQuiet() {
    NEEDS_SERVER();
    m_settings->pcache = 2;
    m_server.Faults(R"({"rules":[{"host":"dl*","rate":100000}]})");
    h->Play(Item(m_big, m_local->path()));
    QVERIFY(waitFor([&] { return h->loading.size() > 5; }, 10000));
    h->StopAndWait();
    QTest::qWait(200);
    QVERIFY(h->errors.isEmpty());
    QCOMPARE(h->started, 0);
}

void TestDecoder::fullVolumeEnds14() {
    NEEDS_SERVER();
    QTemporaryDir small;
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=1m", "tarsilo-test", small.path()}) != 0)
        QSKIP("cannot mount a tmpfs here");
    h->decoder->SetCourse(small.path(), m_server.RemoteBase());
    h->Play(Item(m_big, small.path()));
    QVERIFY(waitFor([&] { return h->decoder->PendingPlays() == 0; }, 10000));
    QTest::qWait(100);
    QCOMPARE(h->errors.size(), 1);
    QCOMPARE(h->errors[0].code, 14);
    const QStorageInfo volume(small.path());
    QVERIFY(h->errors[0].detail >= 3);
    QCOMPARE(h->errors[0].text, volume.displayName() + QChar(0x200E));
    h.reset();
    QProcess::execute("umount", {small.path()});
}

TARSILO_TEST_GUILESS_MAIN(TestDecoder)
#include "tst_decoder.moc"
