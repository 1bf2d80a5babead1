#pragma once
#include "media/AudioSink.h"
#include "media/AvHolders.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <array>
#include <atomic>
#include <deque>
#include <utility>

// The playback end of the media engine: takes decoded frames out of one queue
// in the order the Decoder put them there, writes audio to the sound device
// and releases each video frame (Paint) when the audio decoded before it is
// heard. The device, fed in periods and never more than its 100 ms buffer
// ahead, paces the thread and is the only clock: what has been written to it
// less what it still holds has been heard.
//
// Thread contract: run() is the Player thread, restarted for every play.
// Enqueue, Flush, Count, WaitDrained, SeekFlush and Start are called by the
// Decoder thread; Stop and PlayPause by the GUI thread (or the Decoder's).
// Paint and Error are emitted from the Player thread: connect them queued to
// GUI receivers, or directly to relay signals.
class Player : public QThread {
    Q_OBJECT
public:
    // The Decoder waits once for space when more than this many frames are
    // queued (about 390 ms of a video with sound).
    static constexpr qint64 queueBound = 30;

    explicit Player(QObject* parent = nullptr);
    ~Player() override;

    // Replaces the sound output (tests); the default makes a QtAudioSink.
    void SetSinkFactory(AudioSinkFactory factory);
    // The owner's stop flag, set when the device fails so the producer ends
    // without a second message.
    void SetStopFlag(std::atomic<bool>* stop) { m_ownerStop = stop; }

    // Stores device and format, waits for a previous run to finish, then
    // starts the thread running and playing.
    void Start(const QAudioDeviceInfo& device, const QAudioFormat& format);
    // Ends the run: running off, playing on (so no pause wait keeps it), every
    // waiter woken, the queue emptied. Does not wait for the thread.
    void Stop();

    // Takes ownership of frame. With more than queueBound frames queued, waits once
    // for space first. A frame offered to a stopped Player is freed.
    void Enqueue(AVFrame* frame);
    // Frees every queued frame and wakes a producer waiting for space.
    void Flush();
    // Flush for a seek in a video item: audio is dropped until the next video
    // frame, which is shown even while paused.
    void SeekFlush();
    // Frames queued, and pictures taken from the queue but not yet shown.
    qint64 Count();
    // Polls every 50 ms until the queue is empty or the Player stops.
    void WaitDrained();

    // a: 1 play, 0 pause, -1 toggle. Returns the new playing state.
    bool PlayPause(int a);
    bool IsRunning() const { return m_running; }
    bool IsPlaying() const { return m_playing; }
    bool IsSeekFlush() const { return m_seekFlush; }
    // Decoding is behind playback: the device has held half its buffer since
    // the last start or flush (before that the queue is short only because
    // the device takes its first fill), at most lowFrames are queued, and the
    // device holds less than lowSoundMs of sound. A short queue alone is not
    // behind: the device may still hold enough to wait for the next frames.
    bool IsBehind(qint64 lowFrames, qint64 lowSoundMs);
    // Underruns the sound device reported in this run (or the last one).
    int Underruns() const { return m_underruns; }

Q_SIGNALS:
    // A video frame is due on screen. The receiver owns frame and frees it.
    // Not emitted (the frame is freed) while nothing is connected.
    void Paint(AVFrame* frame);
    // The sound device failed: code 4 and its QAudio::Error number; or
    // memory ran out: PlayFailure::outOfMemory and AVERROR(ENOMEM).
    void Error(int code, int detail, QString text);

protected:
    void run() override;

private:
    // The run until it ends: the sound device's error number, or 0 when
    // stopped (sink: the output it made, destroyed by the caller). Throws
    // std::bad_alloc when memory runs out.
    int Feed(std::unique_ptr<AudioSink>& sink);
    void FlushLocked();
    void WakeAllLocked();
    bool WritePeriods(AudioSink& sink, AVFifo* fifo, std::vector<char>& period);
    void SpacePaint(AudioSink& sink);
    // The duration of bytes of sound in the output format.
    qint64 BytesNs(qint64 bytes) const;
    // Keeps a picture until the sound before it (soundBytes of the run's
    // sound; -1: none, shown at once) is heard; ReleaseDue paints those whose
    // time has come; DueWaitMs is how long a wait may last before the next
    // is due.
    void Release(AudioSink& sink, FramePtr frame, qint64 soundBytes);
    void ReadClock(AudioSink& sink, int bytesFree);
    // When the sound before a picture is heard, on the steady clock
    // (LLONG_MAX: the sound has not started).
    qint64 DueNs(qint64 soundBytes) const;
    qint64 PicturePlace(qint64 soundBytes);
    void ReleaseDue(AudioSink& sink);
    void DropFlushed();
    unsigned long DueWaitMs() const;

    AudioSinkFactory m_factory;
    std::atomic<bool>* m_ownerStop = nullptr;

    // Written by Start before the thread runs, read by the thread.
    QAudioDeviceInfo m_device;
    QAudioFormat m_format;

    // -- Player thread: the pace of the writes (WritePeriods).
    QElapsedTimer m_pace;
    qint64 m_periodNs = 0;    // one period's duration
    qint64 m_nextWriteNs = 0; // when the next period is due, on m_pace
    qint64 m_lastPaintNs = -1; // the last Paint, on m_pace
    std::atomic<int> m_underruns{0};
    // The sound clock (ReadClock): the steady-clock time at which the run's
    // first byte written to the device is heard (-1: not started), from the
    // last readings; the bytes written to the device and put into the FIFO
    // this run.
    static constexpr int clockReadings = 128;
    std::array<qint64, clockReadings> m_readings{};
    int m_readingCount = 0;
    qint64 m_originNs = -1;
    // The last picture's place in the run's sound and the last step between
    // two pictures (PicturePlace).
    qint64 m_lastPictureBytes = -1;
    qint64 m_pictureStepBytes = 0;
    qint64 m_writtenBytes = 0;
    qint64 m_fedBytes = 0;
    // Pictures taken from the queue, each with the run's sound before it.
    std::deque<std::pair<qint64, FramePtr>> m_due;
    int m_dueFlushes = 0; // m_flushes when m_due was last checked

    QMutex m_lock;
    // -- All the following fields are protected by m_lock (the flags are also
    // read without it as single words).
    QWaitCondition m_frameAvailable; // the Player waits here on an empty queue
    QWaitCondition m_spaceAvailable; // the Decoder waits here on a full queue
    QWaitCondition m_resume;         // the Player waits here while paused
    std::deque<FramePtr> m_queue;    // audio and video mixed, in decode order
    qint64 m_count = 0;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_seekFlush{false};
    std::atomic<bool> m_primed{false}; // set by the Player thread, cleared with the queue
    std::atomic<int> m_flushes{0};     // counts flushes (the Player thread drops its due pictures)
    std::atomic<int> m_dueCount{0};    // m_due's size, for Count
    // When the device runs out of sound if nothing more is written, on the
    // steady clock (ns); written by the Player thread after each write.
    std::atomic<qint64> m_dryAtNs{0};
};
