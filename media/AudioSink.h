#pragma once
#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QtGlobal>

#include <functional>
#include <memory>

// The sound device as the Player sees it: a push-mode byte sink with a small
// buffer. The shipped implementation is QtAudioSink (QAudioOutput); a test may
// put its own sink in place to see exactly what the Player wrote.
//
// A sink is created, used and destroyed in the Player thread.
class AudioSink {
public:
    virtual ~AudioSink() = default;

    // Opens the device for the format with a buffer of bufferBytes and starts
    // it in push mode. False when it could not start; Error() tells why.
    virtual bool Start(const QAudioDeviceInfo& device, const QAudioFormat& format, int bufferBytes) = 0;

    // Buffer size the device really uses, in bytes (after Start).
    virtual int BufferSize() const = 0;
    // Size of one write that the device takes at once, in bytes (after Start).
    virtual int PeriodSize() const = 0;
    // Bytes that can be written now without blocking. Polled while a period
    // waits for room, so a sink may use it to keep the device moving.
    virtual int BytesFree() = 0;
    // QAudio::Error value: 0 no error, 1 open, 2 I/O, 3 underrun, 4 fatal.
    virtual int Error() const = 0;
    // Writes up to n bytes; returns the count taken or -1.
    virtual qint64 Write(const char* data, qint64 n) = 0;
    // Times the device ran dry since Start (0 when the sink cannot tell).
    virtual int Underruns() const { return 0; }
};

using AudioSinkFactory = std::function<std::unique_ptr<AudioSink>()>;
