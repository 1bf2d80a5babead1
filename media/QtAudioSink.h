#pragma once
#include "media/AudioSink.h"

#include <QAudioOutput>
#include <QElapsedTimer>
#include <QIODevice>

#include <atomic>
#include <memory>

// The shipped sound output: QAudioOutput in push mode. Destroying it stops the
// sound at once.
//
// Some back-ends (PulseAudio streams, which wait for a full pre-buffer before
// they play and again after every underrun) can hold a full buffer without
// playing it when it is fed in whole periods. A device whose free space has
// not moved for four buffer lengths (at least 500 ms) is therefore told to
// play what it holds. Telling it sooner corks and uncorks a healthy stream
// (each time an underrun and a burst of writes).
class QtAudioSink : public AudioSink {
public:
    QtAudioSink() = default;
    ~QtAudioSink() override;

    bool Start(const QAudioDeviceInfo& device, const QAudioFormat& format, int bufferBytes) override;
    int BufferSize() const override;
    int PeriodSize() const override;
    int BytesFree() override;
    int Error() const override;
    qint64 Write(const char* data, qint64 n) override;
    int Underruns() const override { return m_underruns; }

private:
    std::unique_ptr<QAudioOutput> m_output;
    QIODevice* m_device = nullptr; // owned by m_output
    int m_lastFree = -1;           // free space at the last poll
    QElapsedTimer m_sinceChange;   // time since the free space last moved
    qint64 m_stallMs = 500;        // see the class comment
    std::atomic<int> m_underruns{0}; // counted by Write, read by any thread
};
