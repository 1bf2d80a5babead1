// The Player against the real sound output (QAudioOutput into the PulseAudio
// null sink, recorded from its monitor), with a tap that also keeps a copy of
// every byte the Player wrote.
#include "TestMain.h"
#include "media/Player.h"
#include "media/QtAudioSink.h"
#include "MediaAudio.h"

#include <QElapsedTimer>
#include <QMap>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using namespace media_test;

namespace {

// What a tap saw; outlives the sink, which dies in the Player thread.
struct TapLog {
    QMutex lock;
    QByteArray written;
    int askedBuffer = 0;
    int period = 0;
    int failAfterWrites = -1; // report an I/O error after this many writes
    int writes = 0;
};

class TapSink : public AudioSink {
public:
    explicit TapSink(std::shared_ptr<TapLog> log) : m_log(std::move(log)) {}
    bool Start(const QAudioDeviceInfo& device, const QAudioFormat& format, int bufferBytes) override {
        m_log->askedBuffer = bufferBytes;
        const bool ok = m_real.Start(device, format, bufferBytes);
        m_log->period = m_real.PeriodSize();
        return ok;
    }
    int BufferSize() const override { return m_real.BufferSize(); }
    int PeriodSize() const override { return m_real.PeriodSize(); }
    int BytesFree() override { return m_real.BytesFree(); }
    int Error() const override {
        QMutexLocker l(&m_log->lock);
        if (m_log->failAfterWrites >= 0 && m_log->writes >= m_log->failAfterWrites) return QAudio::IOError;
        return m_real.Error();
    }
    qint64 Write(const char* data, qint64 n) override {
        QMutexLocker l(&m_log->lock);
        m_log->written.append(data, int(n));
        ++m_log->writes;
        return m_real.Write(data, n);
    }

private:
    std::shared_ptr<TapLog> m_log;
    QtAudioSink m_real;
};

// A modelled sound server on the test's clock: it starts startDelayMs after
// the device opens, then takes the buffer a block at a time, each block as the
// one before has been played (so byte b is heard startDelayMs + b's duration
// after the start), as a server with a fixed latency does.
struct ModelClock {
    QElapsedTimer clock;  // started by the test before the Player runs
    qint64 startNs = -1;  // when the device opened, on clock
    qint64 startDelayMs = 0;
    qint64 blockMs = 60;
};

class BlockSink : public AudioSink {
public:
    explicit BlockSink(std::shared_ptr<ModelClock> model) : m_model(std::move(model)) {}
    bool Start(const QAudioDeviceInfo&, const QAudioFormat& format, int bufferBytes) override {
        m_bytesPerSecond = format.bytesPerFrame() * format.sampleRate();
        m_buffer = bufferBytes;
        m_model->startNs = m_model->clock.nsecsElapsed();
        return true;
    }
    int BufferSize() const override { return m_buffer; }
    int PeriodSize() const override { return m_buffer / 5; }
    int BytesFree() override {
        const qint64 sinceNs = m_model->clock.nsecsElapsed() - m_model->startNs - m_model->startDelayMs * 1000000;
        qint64 taken = 0;
        if (sinceNs >= 0) {
            const qint64 blockBytes = m_bytesPerSecond * m_model->blockMs / 1000;
            taken = std::min(m_written, (sinceNs / (m_model->blockMs * 1000000) + 1) * blockBytes);
        }
        return int(m_buffer - (m_written - taken));
    }
    int Error() const override { return QAudio::NoError; }
    qint64 Write(const char*, qint64 n) override {
        m_written += n;
        return n;
    }
    int Underruns() const override { return 0; }

private:
    std::shared_ptr<ModelClock> m_model;
    qint64 m_bytesPerSecond = 0;
    qint64 m_buffer = 0;
    qint64 m_written = 0;
};

QAudioFormat cdFormat() {
    QAudioFormat f;
    f.setSampleRate(44100);
    f.setChannelCount(2);
    f.setSampleSize(16);
    f.setSampleType(QAudioFormat::SignedInt);
    f.setByteOrder(QAudioFormat::LittleEndian);
    f.setCodec("audio/pcm");
    return f;
}

constexpr int frameSamples = 1024;

// The bytes a run of tone frames carries, to compare with what was written.
QByteArray toneBytes(int frames) {
    double phase = 0;
    QByteArray all;
    for (int i = 0; i < frames; ++i) {
        AVFrame* f = toneFrame(440, 44100, 2, frameSamples, phase);
        all.append(reinterpret_cast<const char*>(f->data[0]), frameSamples * 4);
        av_frame_free(&f);
    }
    return all;
}

bool waitFor(const std::function<bool()>& cond, int ms) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms) return false;
        QTest::qWait(5);
    }
    return true;
}


// When each picture's Paint came, by the mark in the picture's first byte, on
// the clock that now reads; the pictures are freed.
class PaintTimes {
public:
    PaintTimes(Player* player, std::function<qint64()> now) {
        QObject::connect(
            player, &Player::Paint, player,
            [this, now](AVFrame* f) {
                const int mark = f->data[0][0];
                av_frame_free(&f);
                QMutexLocker l(&m_lock);
                m_ns.insert(mark, now());
            },
            Qt::DirectConnection);
    }
    int Count() {
        QMutexLocker l(&m_lock);
        return int(m_ns.size());
    }
    bool Contains(int mark) {
        QMutexLocker l(&m_lock);
        return m_ns.contains(mark);
    }
    qint64 Ns(int mark) {
        QMutexLocker l(&m_lock);
        return m_ns.value(mark);
    }

private:
    QMutex m_lock; // Paint comes on the Player's thread
    QMap<int, qint64> m_ns;
};
} // namespace

class TestPlayer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init() { framesFreed() = 0; }
    void playsToneInRealTime();
    void picturesShowWithTheirSound();
    void picturesFollowTheSoundClock();
    void pauseStopsSoundAndResumeLosesNothing();
    void seekWhilePausedShowsFirstPicture();
    void seekAsFrameIsTakenKeepsItsFlush();
    void stopReleasesWaitingProducer();
    void deviceFailureEndsWithCode4_data();
    void deviceFailureEndsWithCode4();

private:
    Player* newPlayer(std::shared_ptr<TapLog>& log) {
        log = std::make_shared<TapLog>();
        auto* p = new Player(this);
        p->SetSinkFactory([log] { return std::make_unique<TapSink>(log); });
        return p;
    }
};

void TestPlayer::initTestCase() {
    if (!nullSinkAvailable()) QSKIP("needs a PulseAudio server with the null sink \"nullsink\"");
}

void TestPlayer::playsToneInRealTime() {
    std::shared_ptr<TapLog> log;
    Player* p = newPlayer(log);
    MonitorRecorder rec;
    QVERIFY(rec.Start());
    p->Start(QAudioDeviceInfo::defaultOutputDevice(), cdFormat());
    const int frames = 2 * 44100 / frameSamples; // about 2 s
    double phase = 0;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < frames; ++i)
        p->Enqueue(toneFrame(440, 44100, 2, frameSamples, phase));
    p->WaitDrained();
    QThread::msleep(400);
    const qint64 elapsed = t.elapsed();
    p->Stop();
    p->wait();
    const auto samples = rec.Stop();

    // 100 ms at 44.1 kHz, 4 bytes a frame.
    QCOMPARE(log->askedBuffer, 17640);
    QVERIFY(log->period > 0);
    // Everything but the last partial period reached the device, in order.
    const QByteArray expected = toneBytes(frames);
    QVERIFY(expected.size() - log->written.size() < log->period);
    QVERIFY(expected.startsWith(log->written));
    QCOMPARE(framesFreed().load(), 2 * frames); // the reference tone frames count too
    QVERIFY2(elapsed > 1500, "the device paces the Player");

    const Span s = soundSpan(samples);
    const double media = double(log->written.size()) / 4 / 44100;
    const double heard = loudSeconds(samples);
    qInfo("recorded %.3f s of sound for %.3f s written, period %d bytes", heard, media, log->period);
    QVERIFY(std::abs(heard - media) < media * 0.02);
    const double hz = frequency(samples, s.first, s.last);
    QVERIFY2(std::abs(hz - 440) < 2, qPrintable(QString::number(hz)));
    // A stalled device is restarted after two periods (QtAudioSink): at most
    // that much silence inside the sound.
    const double gap = longestGap(samples, s.first, s.last);
    QVERIFY2(gap < 0.05, qPrintable(QString::number(gap)));
}

// A picture goes on screen when the sound decoded before it is heard, not
// when that sound is handed to the device: the device and the sound server
// hold about a tenth of a second. Beeps start right after pictures in decode
// order; the recording of the null sink's monitor tells when each beep was
// played, the Paint signal when its picture went out.
void TestPlayer::picturesShowWithTheirSound() {
    auto* p = new Player(this); // the shipped sink
    QElapsedTimer clock;
    PaintTimes painted(p, [&clock] { return clock.nsecsElapsed(); });
    MonitorRecorder rec;
    QVERIFY(rec.Start());
    clock.start();
    p->Start(QAudioDeviceInfo::defaultOutputDevice(), cdFormat());
    // 4 s of silence with a 1 kHz beep of 30 ms every half second from 0.5 s,
    // each right after a picture; a first picture at the start.
    const int perBeep = 44100 / 2 / frameSamples; // audio frames between beeps (about 0.5 s)
    const int beeps = 7;
    std::unique_ptr<QThread> producer(QThread::create([&] {
        double phase = 0;
        p->Enqueue(videoFrame(16, 8, 0));
        for (int b = 1; b <= beeps + 1; ++b) {
            for (int i = 0; i < perBeep; ++i)
                p->Enqueue(toneFrame(1000, 44100, 2, frameSamples, phase, 0.0));
            if (b > beeps) break;
            p->Enqueue(videoFrame(16, 8, uint8_t(b)));
            phase = 0;
            p->Enqueue(toneFrame(1000, 44100, 2, 1323, phase)); // 30 ms
        }
    }));
    producer->start();
    QVERIFY(producer->wait(10000));
    p->WaitDrained();
    QThread::msleep(500);
    p->Stop();
    p->wait();
    const auto samples = rec.Stop();

    // Beep onsets: the first loud sample after 200 ms of quiet.
    QList<double> offsetsMs;
    qint64 quiet = MonitorRecorder::rate;
    int b = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(int(samples[i])) <= 1000) {
            ++quiet;
            continue;
        }
        if (quiet >= MonitorRecorder::rate / 5 && ++b <= beeps) {
            const double heardNs = double(qint64(i) - rec.Anchor()) * 1e9 / MonitorRecorder::rate;
            QVERIFY2(painted.Contains(b), qPrintable(QString("picture %1 not painted").arg(b)));
            offsetsMs << (heardNs - double(painted.Ns(b))) / 1e6;
        }
        quiet = 0;
    }
    QString text;
    for (double o : offsetsMs)
        text += QString(" %1").arg(o, 0, 'f', 1);
    qInfo("sound onset minus picture (ms):%s; first beep heard %.0f ms after the start", qPrintable(text),
          double(painted.Ns(1)) / 1e6 + offsetsMs.value(0));
    QCOMPARE(offsetsMs.size(), beeps);
    // The recording's own delivery (up to its 10 ms fragments) makes the sound
    // look that much later; the null sink hands its monitor each block as it
    // takes it, before playing it in real time, which makes it look earlier.
    for (double o : offsetsMs)
        QVERIFY2(o > -40 && o < 40, qPrintable(text));
}

// A 30 frames per second video whose sound starts late and is taken in
// blocks: the first picture shows at once, the others wait for the sound
// before them to be heard and come out evenly spaced, whenever the Player
// happens to take them from the queue; the last two, with no sound between
// them, keep the same spacing.
void TestPlayer::picturesFollowTheSoundClock() {
    auto model = std::make_shared<ModelClock>();
    model->startDelayMs = 400;
    auto* p = new Player(this);
    p->SetSinkFactory([model] { return std::make_unique<BlockSink>(model); });
    PaintTimes painted(p, [model] { return model->clock.nsecsElapsed(); });
    model->clock.start();
    p->Start(QAudioDeviceInfo::defaultOutputDevice(), cdFormat());
    const int pictures = 90;
    const int samplesPerPicture = 1470; // 1/30 s at 44.1 kHz
    std::unique_ptr<QThread> producer(QThread::create([&] {
        double phase = 0;
        p->Enqueue(videoFrame(16, 8, 0));
        for (int k = 1; k < pictures; ++k) {
            p->Enqueue(toneFrame(440, 44100, 2, samplesPerPicture, phase));
            p->Enqueue(videoFrame(16, 8, uint8_t(k)));
        }
        // The decoder's last pictures, drained after the last packet: no
        // sound between them.
        p->Enqueue(videoFrame(16, 8, uint8_t(pictures)));
        p->Enqueue(videoFrame(16, 8, uint8_t(pictures + 1)));
        p->Enqueue(toneFrame(440, 44100, 2, 44100 / 2, phase)); // the last pictures' sound, and more
    }));
    producer->start();
    QVERIFY(producer->wait(10000));
    QVERIFY(waitFor([&] { return painted.Count() == pictures + 2; }, 6000));
    p->Stop();
    p->wait();

    const double startMs = double(model->startNs) / 1e6;
    QVERIFY2(painted.Ns(0) / 1e6 - startMs < 100, "the first picture waited for the sound");
    double worst = 0, minGap = 1e9, maxGap = 0;
    for (int k = 1; k < pictures + 2; ++k) {
        const double heardMs = startMs + model->startDelayMs + k * 1000.0 / 30;
        worst = std::max(worst, std::abs(painted.Ns(k) / 1e6 - heardMs));
        if (k > 1) {
            const double gap = (painted.Ns(k) - painted.Ns(k - 1)) / 1e6;
            minGap = std::min(minGap, gap);
            maxGap = std::max(maxGap, gap);
        }
    }
    qInfo("pictures against their sound: worst %.1f ms; gaps %.1f to %.1f ms", worst, minGap, maxGap);
    QVERIFY2(worst < 25, qPrintable(QString::number(worst)));
    // No two pictures together and none a step late: a picture whose thread
    // was held up a moment (a loaded machine) is late by that moment, and
    // the next one on time, so the bounds leave room for the same 25 ms as
    // above.
    QVERIFY2(minGap > 8 && maxGap < 58, qPrintable(QString("%1 %2").arg(minGap).arg(maxGap)));
}

void TestPlayer::pauseStopsSoundAndResumeLosesNothing() {
    std::shared_ptr<TapLog> log;
    Player* p = newPlayer(log);
    MonitorRecorder rec;
    QVERIFY(rec.Start());
    p->Start(QAudioDeviceInfo::defaultOutputDevice(), cdFormat());
    const int frames = 3 * 44100 / frameSamples;
    std::atomic<bool> produced{false};
    std::unique_ptr<QThread> producer(QThread::create([&] {
        double phase = 0;
        for (int i = 0; i < frames; ++i)
            p->Enqueue(toneFrame(440, 44100, 2, frameSamples, phase));
        produced = true;
    }));
    producer->start();
    QTest::qWait(1000);
    QVERIFY(!p->PlayPause(0));
    QTest::qWait(300);
    const int writtenAtPause = log->written.size();
    QTest::qWait(700);
    QCOMPARE(log->written.size(), writtenAtPause); // nothing written while paused
    QVERIFY(p->PlayPause(-1));
    QVERIFY(waitFor([&] { return produced.load(); }, 5000));
    p->WaitDrained();
    QThread::msleep(400);
    p->Stop();
    p->wait();
    producer->wait();
    const auto samples = rec.Stop();

    const QByteArray expected = toneBytes(frames);
    QVERIFY(expected.size() - log->written.size() < log->period);
    QVERIFY(expected.startsWith(log->written)); // the media timeline has no hole
    const Span s = soundSpan(samples);
    const double gap = longestGap(samples, s.first, s.last);
    qInfo("pause of 1.0 s left %.3f s of silence", gap);
    // The device plays out at most its buffer (and a period) after the pause.
    QVERIFY2(gap > 0.8 && gap < 1.1, qPrintable(QString::number(gap)));
    QCOMPARE(framesFreed().load(), 2 * frames);
}

void TestPlayer::seekWhilePausedShowsFirstPicture() {
    std::shared_ptr<TapLog> log;
    Player* p = newPlayer(log);
    QList<int> painted;
    connect(
        p, &Player::Paint, this,
        [&](AVFrame* f) {
            painted << f->data[0][0];
            av_frame_free(&f);
        },
        Qt::QueuedConnection);
    p->Start(QAudioDeviceInfo::defaultOutputDevice(), cdFormat());
    p->PlayPause(0);
    double phase = 0;
    p->Enqueue(toneFrame(440, 44100, 2, frameSamples, phase)); // before the seek: flushed
    p->SeekFlush();
    QCOMPARE(p->Count(), 0);
    p->Enqueue(toneFrame(440, 44100, 2, frameSamples, phase)); // dropped until the picture
    p->Enqueue(videoFrame(16, 8, 7));
    p->Enqueue(toneFrame(440, 44100, 2, frameSamples, phase)); // waits: still paused
    p->Enqueue(videoFrame(16, 8, 8));
    QVERIFY(waitFor([&] { return !painted.isEmpty(); }, 2000));
    QTest::qWait(300);
    QCOMPARE(painted, QList<int>{7});
    QCOMPARE(p->Count(), 2);
    QVERIFY(!p->IsSeekFlush());
    QCOMPARE(log->written.size(), 0);
    p->PlayPause(1);
    QVERIFY(waitFor([&] { return painted.size() == 2; }, 2000));
    QCOMPARE(painted.last(), 8);
    p->Stop();
    p->wait();
    QCOMPARE(framesFreed().load(), 5);
}

// A seek that flushes just as the Player hands a picture over (here: from
// the Paint itself) keeps its flag: its own first picture still shows while
// paused.
void TestPlayer::seekAsFrameIsTakenKeepsItsFlush() {
    std::shared_ptr<TapLog> log;
    Player* p = newPlayer(log);
    QList<int> painted;
    QMutex paintedLock;
    connect(
        p, &Player::Paint, this,
        [&](AVFrame* f) {
            const int mark = f->data[0][0];
            av_frame_free(&f);
            if (mark == 7) p->SeekFlush(); // the second seek, in the Player thread
            QMutexLocker l(&paintedLock);
            painted << mark;
        },
        Qt::DirectConnection);
    p->Start(QAudioDeviceInfo::defaultOutputDevice(), cdFormat());
    p->PlayPause(0);
    p->SeekFlush();
    p->Enqueue(videoFrame(16, 8, 7));
    QVERIFY(waitFor(
        [&] {
            QMutexLocker l(&paintedLock);
            return !painted.isEmpty();
        },
        2000));
    QVERIFY(p->IsSeekFlush());
    p->Enqueue(videoFrame(16, 8, 9)); // the second seek's first picture
    const bool shown = waitFor(
        [&] {
            QMutexLocker l(&paintedLock);
            return painted.size() == 2;
        },
        2000);
    p->Stop();
    p->wait();
    QVERIFY2(shown, "paused: the second seek's picture waited for play");
    QCOMPARE(painted, (QList<int>{7, 9}));
    QCOMPARE(framesFreed().load(), 2);
}

void TestPlayer::stopReleasesWaitingProducer() {
    std::shared_ptr<TapLog> log;
    Player* p = newPlayer(log);
    p->Start(QAudioDeviceInfo::defaultOutputDevice(), cdFormat());
    p->PlayPause(0);
    std::atomic<int> offered{0};
    std::unique_ptr<QThread> producer(QThread::create([&] {
        double phase = 0;
        for (int i = 0; i < 40; ++i) {
            p->Enqueue(toneFrame(440, 44100, 2, frameSamples, phase));
            ++offered;
        }
    }));
    producer->start();
    // One frame past the bound queued, the next waits for space.
    const int held = int(Player::queueBound) + 1;
    QVERIFY(waitFor([&] { return p->Count() == held; }, 2000));
    QTest::qWait(200);
    QCOMPARE(offered.load(), held);
    p->Stop();
    QVERIFY(producer->wait(2000));
    QCOMPARE(offered.load(), 40);
    QVERIFY(p->wait(2000));
    QCOMPARE(p->Count(), 0);
    QCOMPARE(framesFreed().load(), 40);
}

void TestPlayer::deviceFailureEndsWithCode4_data() {
    QTest::addColumn<bool>("badFormat");
    QTest::addColumn<int>("number");
    QTest::newRow("device refuses the format") << true << int(QAudio::OpenError);
    QTest::newRow("write fails while playing") << false << int(QAudio::IOError);
}

void TestPlayer::deviceFailureEndsWithCode4() {
    QFETCH(bool, badFormat);
    QFETCH(int, number);
    std::shared_ptr<TapLog> log;
    Player* p = newPlayer(log);
    log->failAfterWrites = badFormat ? -1 : 3;
    std::atomic<bool> ownerStop{false};
    p->SetStopFlag(&ownerStop);
    QSignalSpy errors(p, &Player::Error);
    QAudioFormat format = cdFormat();
    if (badFormat) format.setSampleType(QAudioFormat::UnSignedInt); // no device plays unsigned 16-bit
    p->Start(QAudioDeviceInfo::defaultOutputDevice(), format);
    double phase = 0;
    for (int i = 0; i < 20 && p->IsRunning(); ++i)
        p->Enqueue(toneFrame(440, 44100, 2, frameSamples, phase));
    QVERIFY(p->wait(3000));
    QCoreApplication::processEvents();
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors[0][0].toInt(), 4);
    QCOMPARE(errors[0][1].toInt(), number);
    QVERIFY(ownerStop);
    QVERIFY(!p->IsRunning());
    QCOMPARE(p->Count(), 0);
    // A frame offered after the failure is freed, not queued.
    p->Enqueue(toneFrame(440, 44100, 2, frameSamples, phase));
    QCOMPARE(p->Count(), 0);
}

TARSILO_TEST_GUILESS_MAIN(TestPlayer)
#include "tst_player.moc"
