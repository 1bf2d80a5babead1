#include "media/Player.h"
#include "media/QtAudioSink.h"

#include <QMetaMethod>

#include <algorithm>
#include <climits>
#include <vector>

namespace {
// The Decoder waits once for space when more than this many frames are queued.
constexpr qint64 queueBound = 30;
// How often the device's free space is polled while a period waits for room.
constexpr unsigned long spacePollMs = 3;
// The shortest time between two pictures while the device holds enough sound
// (frames of video up to 80 per second keep their own spacing).
constexpr qint64 minPaintGapMs = 12;
// The longest wait for a picture's sound before the device is asked again.
constexpr qint64 heardPollMs = 3;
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

qint64 Player::Count() {
    QMutexLocker locker(&m_lock);
    return m_count;
}

void Player::WaitDrained() {
    while (m_running && (Count() > 0 || m_waiting > 0))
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
            if (free >= p) {
                const qint64 now = m_pace.nsecsElapsed();
                if (sink.BufferSize() - free < lowMark || now >= m_nextWriteNs) {
                    // The pace restarts after a pause or a slow moment
                    // rather than catching up in a burst.
                    m_nextWriteNs = std::max(m_nextWriteNs, now - m_periodNs) + m_periodNs;
                    break;
                }
            }
            ReleaseHeard(sink);
            QThread::msleep(spacePollMs);
        }
        sink.Write(period.data(), p);
        m_bytesWritten += p;
        m_underruns = sink.Underruns();
    }
    return true;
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

void Player::EmitPaint(AudioSink& sink, FramePtr frame) {
    static const QMetaMethod paint = QMetaMethod::fromSignal(&Player::Paint);
    if (!isSignalConnected(paint)) return; // the frame is freed
    SpacePaint(sink);
    Q_EMIT Paint(frame.release()); // the receiver frees it
}

// The stream position (bytes since Start) that has been heard. What has left
// the device's buffer is known only in the server's blocks (the free space
// jumps by 60 ms at a time on PulseAudio's null sink): the position runs on
// at the rate of the sound from there, at least at what has left the buffer
// and at most one block beyond it, so that pictures go out one by one rather
// than in pairs at each jump. The sound server's own latency after the buffer
// (a few milliseconds to a few tens) is not known here.
qint64 Player::PlayedBytes(AudioSink& sink) {
    const qint64 left = m_bytesWritten - std::max(0, sink.BufferSize() - sink.BytesFree());
    if (left > m_leftBytes) m_blockBytes = std::min<qint64>(left - m_leftBytes, sink.BufferSize() / 2);
    m_leftBytes = left;
    const qint64 now = m_pace.nsecsElapsed();
    const qint64 ran = m_heardBytes + (now - m_heardAtNs) * m_bytesPerSecond / 1000000000;
    m_heardBytes = std::min(m_bytesWritten, std::clamp(ran, left, left + m_blockBytes));
    m_heardAtNs = now;
    return m_heardBytes;
}

// Paints the waiting pictures whose sound has been heard. A picture whose
// sound cannot be heard because it still waits in the FIFO for a whole period
// (the media's end) goes once all the written sound has been played. After a
// flush the waiting pictures are dropped instead, and the next picture shows
// at once.
void Player::ReleaseHeard(AudioSink& sink) {
    if (m_flushes != m_flushesSeen) {
        m_flushesSeen = m_flushes;
        m_pending.clear();
        m_waiting = 0;
        m_pictureShown = false;
        return;
    }
    if (m_pending.empty()) return;
    const qint64 played = PlayedBytes(sink);
    while (!m_pending.empty() && (m_pending.front().second <= played || played >= m_bytesWritten)) {
        FramePtr frame = std::move(m_pending.front().first);
        m_pending.pop_front();
        m_waiting = int(m_pending.size());
        EmitPaint(sink, std::move(frame));
    }
}

void Player::run() {
    const int bytesPerFrame = m_format.bytesPerFrame();
    // 100 ms of audio: bounds the latency between decode and sound, and
    // survives a busy moment of the producer.
    const int bufferBytes = bytesPerFrame * m_format.sampleRate() / 10;
    std::unique_ptr<AudioSink> sink = m_factory();
    int failure = 0;
    FifoPtr fifo;
    std::vector<char> period;
    if (!sink->Start(m_device, m_format, bufferBytes) || bytesPerFrame <= 0) {
        failure = sink->Error() ? sink->Error() : int(QAudio::OpenError);
    } else {
        fifo.reset(av_fifo_alloc2(size_t(std::max(1, sink->BufferSize())) * 2, 1, AV_FIFO_FLAG_AUTO_GROW));
        // A period is written whole; a device that reports none (or an odd
        // size) gets whole sample frames.
        int p = sink->PeriodSize();
        if (p <= 0) p = std::max(bytesPerFrame, bufferBytes / 4);
        p -= p % bytesPerFrame;
        period.resize(size_t(std::max(p, bytesPerFrame)));
        m_periodNs = qint64(period.size()) * 1000000000LL / (qint64(bytesPerFrame) * m_format.sampleRate());
        m_nextWriteNs = 0;
        m_lastPaintNs = -1;
        m_pace.start();
    }
    m_bytesPerSecond = qint64(bytesPerFrame) * m_format.sampleRate();
    m_bytesWritten = m_bytesTaken = 0;
    m_leftBytes = m_heardBytes = m_blockBytes = m_heardAtNs = 0;
    m_pictureShown = false;
    m_flushesSeen = m_flushes;
    m_pending.clear();
    m_waiting = 0;

    while (!failure && m_running) {
        FramePtr frame;
        bool dropAudio = false;
        ReleaseHeard(*sink);
        {
            QMutexLocker locker(&m_lock);
            // A flush since the pictures were checked drops them before a
            // frame of the new position is taken.
            if (m_flushes != m_flushesSeen) continue;
            // While pictures wait for their sound (also while paused: the
            // device plays out what it holds), the wait is short.
            const unsigned long waitMs = m_pending.empty() ? ULONG_MAX : (unsigned long)heardPollMs;
            if (!m_playing && !m_seekFlush) {
                m_resume.wait(&m_lock, waitMs);
                if (!m_playing && !m_seekFlush) continue;
            }
            if (m_queue.empty() && m_running) m_frameAvailable.wait(&m_lock, waitMs);
            if (m_queue.empty() || !m_running) continue;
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
            if (!m_pictureShown) {
                // The first picture of the run or of a seek: at once.
                m_pictureShown = true;
                EmitPaint(*sink, std::move(frame));
            } else {
                m_pending.emplace_back(std::move(frame), m_bytesTaken);
                m_waiting = int(m_pending.size());
            }
            continue;
        }
        if (dropAudio) continue; // frame freed: audio before the first picture after a seek
        const int state = sink->Error();
        if (state != QAudio::NoError && state != QAudio::UnderrunError) {
            failure = state;
            break;
        }
        const size_t n = size_t(frame->nb_samples) * size_t(bytesPerFrame);
        av_fifo_write(fifo.get(), frame->data[0], n);
        m_bytesTaken += qint64(n);
        frame.reset();
        WritePeriods(*sink, fifo.get(), period);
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
        Q_EMIT Error(4, failure, QString());
    }
    m_pending.clear();
    m_waiting = 0;
    sink.reset(); // stops the sound
}
