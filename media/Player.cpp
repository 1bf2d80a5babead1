#include "media/Player.h"
#include "media/PlayFailure.h"
#include "media/QtAudioSink.h"

#include <QMetaMethod>

#include <algorithm>
#include <climits>
#include <chrono>
#include <new>
#include <vector>

namespace {
// How often the device's free space is polled while a period waits for room.
constexpr unsigned long spacePollMs = 3;
// The shortest time between two pictures while the device holds enough sound
// (frames of video up to 80 per second keep their own spacing).
constexpr qint64 minPaintGapMs = 12;
// How often a device that has not started yet is looked at while pictures wait.
constexpr unsigned long clockPollMs = 5;

qint64 steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

Player::Player(QObject* parent)
    : QThread(parent), m_factory([] { return std::make_unique<QtAudioSink>(); }) {}

Player::~Player() {
    Stop();
    wait();
}

void Player::SetSinkFactory(AudioSinkFactory factory) {
    m_factory = std::move(factory);
}

void Player::Start(const QAudioDeviceInfo& device, const QAudioFormat& format) {
    wait();
    m_device = device;
    m_format = format;
    m_seekFlush = false;
    m_primed = false;
    {
        QMutexLocker locker(&m_lock);
        m_running = true;
        m_playing = true;
    }
    start(QThread::TimeCriticalPriority);
}

void Player::Stop() {
    QMutexLocker locker(&m_lock);
    m_running = false;
    m_playing = true;
    WakeAllLocked();
    FlushLocked();
}

void Player::WakeAllLocked() {
    m_spaceAvailable.wakeOne();
    m_resume.wakeOne();
    m_frameAvailable.wakeOne();
}

void Player::Enqueue(AVFrame* frame) {
    FramePtr owned(frame);
    QMutexLocker locker(&m_lock);
    if (m_count > queueBound) m_spaceAvailable.wait(&m_lock);
    if (m_running) {
        m_queue.push_back(std::move(owned));
        ++m_count;
    }
    m_frameAvailable.wakeOne();
}

void Player::FlushLocked() {
    m_queue.clear();
    m_count = 0;
    ++m_flushes;
    m_primed = false;
    m_spaceAvailable.wakeOne();
}

void Player::Flush() {
    QMutexLocker locker(&m_lock);
    FlushLocked();
}

void Player::SeekFlush() {
    QMutexLocker locker(&m_lock);
    FlushLocked();
    m_seekFlush = true;
    m_resume.wakeOne();
}

bool Player::IsBehind(qint64 lowFrames, qint64 lowSoundMs) {
    if (!m_primed || Count() > lowFrames) return false;
    return m_dryAtNs - steadyNs() < lowSoundMs * 1000000LL;
}

qint64 Player::Count() {
    QMutexLocker locker(&m_lock);
    return m_count + m_dueCount;
}

void Player::WaitDrained() {
    while (m_running && Count() > 0)
        QThread::msleep(50);
}

bool Player::PlayPause(int a) {
    QMutexLocker locker(&m_lock);
    const bool play = a < 0 ? !m_playing : a != 0;
    m_playing = play;
    if (play) m_resume.wakeOne();
    return play;
}

// Moves whole periods from the FIFO to the device, each once the device has
// room for it. While the device holds at least half its buffer, periods go at
// the pace of the sound (one period per period's duration) rather than as
// soon as room appears: a sound server takes the buffer in blocks (60 ms on
// PulseAudio's null sink), and filling each block at once would release the
// video frames behind it together, so that one of each pair replaced the
// other before it was painted. Below half the buffer it writes at once.
// False when the run was stopped while waiting.
bool Player::WritePeriods(AudioSink& sink, AVFifo* fifo, std::vector<char>& period) {
    const int p = int(period.size());
    const int lowMark = sink.BufferSize() / 2;
    while (av_fifo_can_read(fifo) >= size_t(p)) {
        av_fifo_read(fifo, period.data(), size_t(p));
        for (;;) {
            if (!m_running) return false;
            const int free = sink.BytesFree();
            ReadClock(sink, free);
            if (free >= p) {
                const qint64 now = m_pace.nsecsElapsed();
                const bool low = sink.BufferSize() - free < lowMark;
                if (!low) m_primed = true;
                if (low || now >= m_nextWriteNs) {
                    // The pace restarts after a pause or a slow moment
                    // rather than catching up in a burst.
                    m_nextWriteNs = std::max(m_nextWriteNs, now - m_periodNs) + m_periodNs;
                    break;
                }
            }
            QThread::msleep(spacePollMs);
            ReleaseDue(sink);
        }
        sink.Write(period.data(), p);
        m_writtenBytes += p;
        ReadClock(sink, sink.BytesFree());
        m_underruns = sink.Underruns();
        ReleaseDue(sink);
    }
    return true;
}

qint64 Player::BytesNs(qint64 bytes) const {
    // In whole seconds and the rest, so that a run's total (hours of sound)
    // does not overflow.
    const qint64 perSecond = qint64(m_format.bytesPerFrame()) * m_format.sampleRate();
    if (perSecond <= 0) return 0;
    return bytes / perSecond * 1000000000LL + bytes % perSecond * 1000000000LL / perSecond;
}

// One reading of the sound clock, after each write and each look at the
// device's free space: its origin is when the run's first byte written was
// (or will be) heard, given that the device still holds what it has not
// played. Until the device has taken any sound (a sound server may wait for
// its pre-buffer, or start late) the clock does not run.
//
// A sound server takes the buffer in blocks (60 ms on PulseAudio's null
// sink) and plays each block after taking it, so a reading right after a
// take puts the origin up to a block too early, and one just before the next
// take is close to the truth. The origin is the latest of the last
// clockReadings readings (a few blocks at one reading per poll): steady, so
// pictures follow it and not the moment each was taken from the queue; and a
// stall (the device's start, an underrun, a pause) moves it at once.
void Player::ReadClock(AudioSink& sink, int bytesFree) {
    const qint64 held = sink.BufferSize() - bytesFree;
    const qint64 now = steadyNs();
    m_dryAtNs = now + BytesNs(held);
    const qint64 taken = m_writtenBytes - held;
    if (taken <= 0 && m_originNs < 0) return;
    // The first take starts the sound: its first byte is heard now, not a
    // whole block ago.
    m_readings[size_t(m_readingCount++ % clockReadings)] = m_originNs < 0 ? now : now - BytesNs(taken);
    const size_t n = size_t(std::min(m_readingCount, clockReadings));
    m_originNs = *std::max_element(m_readings.begin(), m_readings.begin() + n);
}

// Pictures with no sound between them (the decoder's last pictures, drained
// after the last packet, or video faster than the sound's frames) would be
// due together, and all but the last would be replaced before painting: each
// is placed after the one before by the last step between two pictures.
qint64 Player::PicturePlace(qint64 soundBytes) {
    if (m_lastPictureBytes >= 0 && soundBytes <= m_lastPictureBytes && m_pictureStepBytes > 0)
        soundBytes = m_lastPictureBytes + m_pictureStepBytes;
    else if (m_lastPictureBytes >= 0 && soundBytes > m_lastPictureBytes)
        m_pictureStepBytes = soundBytes - m_lastPictureBytes;
    m_lastPictureBytes = soundBytes;
    return soundBytes;
}

qint64 Player::DueNs(qint64 soundBytes) const {
    if (soundBytes < 0) return 0;            // at once
    if (m_originNs < 0) return LLONG_MAX;    // when the sound starts
    return m_originNs + BytesNs(soundBytes);
}

void Player::Release(AudioSink& sink, FramePtr frame, qint64 soundBytes) {
    static const QMetaMethod paint = QMetaMethod::fromSignal(&Player::Paint);
    if (!isSignalConnected(paint)) return; // freed
    DropFlushed();
    m_due.emplace_back(soundBytes, std::move(frame));
    ++m_dueCount;
    ReleaseDue(sink);
}

void Player::DropFlushed() {
    if (m_dueFlushes == m_flushes) return;
    m_dueFlushes = m_flushes;
    m_due.clear(); // pictures from before a flush: the new ones replace them
    m_dueCount = 0;
}

void Player::ReleaseDue(AudioSink& sink) {
    DropFlushed();
    if (!m_due.empty() && m_originNs < 0) ReadClock(sink, sink.BytesFree());
    while (!m_due.empty() && DueNs(m_due.front().first) <= steadyNs()) {
        FramePtr frame = std::move(m_due.front().second);
        m_due.pop_front();
        --m_dueCount;
        SpacePaint(sink);
        Q_EMIT Paint(frame.release()); // the receiver frees it
    }
}

unsigned long Player::DueWaitMs() const {
    if (m_due.empty()) return ULONG_MAX;
    // Before the sound starts, the device is looked at again soon.
    if (m_originNs < 0 && m_due.front().first >= 0) return clockPollMs;
    const qint64 ns = DueNs(m_due.front().first) - steadyNs();
    return ns <= 0 ? 0 : static_cast<unsigned long>(ns / 1000000 + 1);
}

// Two pictures released together would reach the surface within one repaint,
// and the first would never be painted. When the device holds enough sound to
// wait, a picture goes out no sooner than minPaintGapMs after the one before.
void Player::SpacePaint(AudioSink& sink) {
    const qint64 now = m_pace.nsecsElapsed();
    const qint64 waitNs = m_lastPaintNs + minPaintGapMs * 1000000LL - now;
    if (m_lastPaintNs >= 0 && waitNs > 0) {
        const qint64 heldNs = qint64(sink.BufferSize() - sink.BytesFree()) * 1000000000LL /
                              (qint64(m_format.bytesPerFrame()) * m_format.sampleRate());
        if (heldNs > waitNs + m_periodNs) QThread::usleep(static_cast<unsigned long>(waitNs / 1000));
    }
    m_lastPaintNs = m_pace.nsecsElapsed();
}

void Player::run() {
    std::unique_ptr<AudioSink> sink;
    int code = 4; // the sound device failed, with its error number
    int failure = 0;
    try {
        failure = Feed(sink);
    } catch (const std::bad_alloc&) {
        // Memory ran out (the FIFO, the pictures waiting): the play ends
        // with its number, as in the Decoder's thread.
        code = PlayFailure::outOfMemory;
        failure = AVERROR(ENOMEM);
    }

    if (failure) {
        if (m_ownerStop) *m_ownerStop = true;
        {
            QMutexLocker locker(&m_lock);
            m_running = false;
            m_playing = true;
            WakeAllLocked();
            FlushLocked();
        }
        Q_EMIT Error(code, failure, QString());
    }
    m_due.clear(); // pictures not shown by the end of the run
    m_dueCount = 0;
    sink.reset(); // stops the sound
}

int Player::Feed(std::unique_ptr<AudioSink>& sink) {
    const int bytesPerFrame = m_format.bytesPerFrame();
    // 100 ms of audio: bounds the latency between decode and sound, and
    // survives a busy moment of the producer.
    const int bufferBytes = bytesPerFrame * m_format.sampleRate() / 10;
    sink = m_factory();
    int failure = 0;
    FifoPtr fifo;
    std::vector<char> period;
    if (!sink->Start(m_device, m_format, bufferBytes) || bytesPerFrame <= 0) {
        failure = sink->Error() ? sink->Error() : int(QAudio::OpenError);
    } else {
        fifo.reset(av_fifo_alloc2(size_t(std::max(1, sink->BufferSize())) * 2, 1, AV_FIFO_FLAG_AUTO_GROW));
        if (!fifo) throw std::bad_alloc();
        // A period is written whole; a device that reports none (or an odd
        // size) gets whole sample frames.
        int p = sink->PeriodSize();
        if (p <= 0) p = std::max(bytesPerFrame, bufferBytes / 4);
        p -= p % bytesPerFrame;
        period.resize(size_t(std::max(p, bytesPerFrame)));
        m_periodNs = qint64(period.size()) * 1000000000LL / (qint64(bytesPerFrame) * m_format.sampleRate());
        m_nextWriteNs = 0;
        m_lastPaintNs = -1;
        m_originNs = -1;
        m_readingCount = 0;
        m_lastPictureBytes = -1;
        m_pictureStepBytes = 0;
        m_writtenBytes = 0;
        m_fedBytes = 0;
        m_due.clear();
        m_dueCount = 0;
        m_dueFlushes = m_flushes;
        m_pace.start();
    }

    bool firstPicture = true;
    while (!failure && m_running) {
        FramePtr frame;
        bool dropAudio = false;
        {
            QMutexLocker locker(&m_lock);
            // Waits end in time for the next picture due (the sound it goes
            // with plays on while paused or while the queue is empty).
            if (!m_playing && !m_seekFlush) m_resume.wait(&m_lock, DueWaitMs());
            if (m_playing || m_seekFlush)
                if (m_queue.empty() && m_running) m_frameAvailable.wait(&m_lock, DueWaitMs());
            if (m_queue.empty() || !m_running || (!m_playing && !m_seekFlush)) {
                locker.unlock();
                ReleaseDue(*sink);
                continue;
            }
            frame = std::move(m_queue.front());
            m_queue.pop_front();
            --m_count;
            m_spaceAvailable.wakeOne();
            // Taken with the frame: a seek that flushes after this point
            // sets the flag again for the frames it brings.
            dropAudio = m_seekFlush;
            if (frame->width != 0) m_seekFlush = false;
        }
        if (frame->width != 0) {
            // Shown when the sound decoded before it is heard, on the sound
            // clock. The first picture of a play or after a seek shows at
            // once (a still until its sound starts).
            const bool atOnce = dropAudio || firstPicture;
            firstPicture = false;
            Release(*sink, std::move(frame), atOnce ? -1 : PicturePlace(m_fedBytes));
            if (atOnce) m_lastPictureBytes = m_fedBytes;
            continue;
        }
        if (dropAudio) continue; // frame freed: audio before the first picture after a seek
        const int state = sink->Error();
        if (state != QAudio::NoError && state != QAudio::UnderrunError) {
            failure = state;
            break;
        }
        const size_t n = size_t(frame->nb_samples) * size_t(bytesPerFrame);
        if (av_fifo_write(fifo.get(), frame->data[0], n) < 0) throw std::bad_alloc(); // could not grow
        m_fedBytes += qint64(n);
        frame.reset();
        WritePeriods(*sink, fifo.get(), period);
    }
    return failure;
}
