#pragma once
#include "media/AudioSink.h"
#include "media/AvHolders.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <deque>

// The playback end of the media engine: takes decoded frames out of one queue
// in the order the Decoder put them there, writes audio to the sound device
// and releases each video frame (Paint) once all audio decoded before it has
// been played out by the device (heard, not merely handed over: the device
// and the sound server hold a tenth of a second or more). The device, fed in
// periods and never more than its 100 ms buffer ahead, paces the thread;
// there is no other clock. The first picture of a run and the first after a
// seek are shown at once: they stand still until the sound reaches the next.
//
// Thread contract: run() is the Player thread, restarted for every play.
// Enqueue, Flush, Count, WaitDrained, SeekFlush and Start are called by the
// Decoder thread; Stop and PlayPause by the GUI thread (or the Decoder's).
// Paint and Error are emitted from the Player thread: connect them queued to
// GUI receivers, or directly to relay signals.
class Player : public QThread {
    Q_OBJECT
public:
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

    // Takes ownership of frame. With more than 30 frames queued, waits once
    // for space first. A frame offered to a stopped Player is freed.
    void Enqueue(AVFrame* frame);
    // Frees every queued frame and wakes a producer waiting for space.
    void Flush();
    // Flush for a seek in a video item: audio is dropped until the next video
    // frame, which is shown even while paused.
    void SeekFlush();
    qint64 Count();
    // Pictures taken from the queue that wait for their sound to be heard.
    int PicturesWaiting() const { return m_waiting; }
    // Polls every 50 ms until the queue is empty and no picture waits, or
    // the Player stops.
    void WaitDrained();

    // a: 1 play, 0 pause, -1 toggle. Returns the new playing state.
    bool PlayPause(int a);
    bool IsRunning() const { return m_running; }
    bool IsPlaying() const { return m_playing; }
    bool IsSeekFlush() const { return m_seekFlush; }
    // Underruns the sound device reported in this run (or the last one).
    int Underruns() const { return m_underruns; }

Q_SIGNALS:
    // A video frame is due on screen. The receiver owns frame and frees it.
    // Not emitted (the frame is freed) while nothing is connected.
    void Paint(AVFrame* frame);
    // The sound device failed: code 4 and its QAudio::Error number.
    void Error(int code, int detail, QString text);

protected:
    void run() override;

private:
    void FlushLocked();
    void WakeAllLocked();
    bool WritePeriods(AudioSink& sink, AVFifo* fifo, std::vector<char>& period);
    void SpacePaint(AudioSink& sink);
    void EmitPaint(AudioSink& sink, FramePtr frame);
    qint64 PlayedBytes(AudioSink& sink);
    void ReleaseHeard(AudioSink& sink);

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
    qint64 m_bytesWritten = 0; // sound written to the device in this run
    qint64 m_bytesTaken = 0;   // sound taken from the queue (written or still in the FIFO)
    qint64 m_bytesPerSecond = 0;
    // PlayedBytes: what had left the buffer at the last look, its last step
    // (the server's block), the position heard and when.
    qint64 m_leftBytes = 0, m_blockBytes = 0, m_heardBytes = 0, m_heardAtNs = 0;
    bool m_pictureShown = false; // a picture went out since the start or the last flush
    int m_flushesSeen = 0;
    // Pictures taken and the stream position (m_bytesTaken) each waits for.
    std::deque<std::pair<FramePtr, qint64>> m_pending;
    std::atomic<int> m_waiting{0}; // m_pending's size, for other threads
    std::atomic<int> m_underruns{0};

    QMutex m_lock;
    // -- All the following fields are protected by m_lock (the flags are also
    // read without it as single words).
    QWaitCondition m_frameAvailable; // the Player waits here on an empty queue
    QWaitCondition m_spaceAvailable; // the Decoder waits here on a full queue
    QWaitCondition m_resume;         // the Player waits here while paused
    std::deque<FramePtr> m_queue;    // audio and video mixed, in decode order
    qint64 m_count = 0;
    std::atomic<int> m_flushes{0}; // every flush: waiting pictures are dropped
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_seekFlush{false};
};
