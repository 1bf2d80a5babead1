#include "media/QtAudioSink.h"

#include <algorithm>

QtAudioSink::~QtAudioSink() {
    if (m_output) m_output->stop();
}

bool QtAudioSink::Start(const QAudioDeviceInfo& device, const QAudioFormat& format, int bufferBytes) {
    m_output = std::make_unique<QAudioOutput>(device, format);
    m_output->setBufferSize(bufferBytes);
    m_device = m_output->start();
    // A sound server consumes the buffer in blocks of its own latency (60 ms
    // on PulseAudio's null sink for a 100 ms stream), so free space that does
    // not move for a few periods is normal; only a buffer that stays put for
    // far longer than it holds is stalled.
    const int bytesPerSecond = format.bytesForDuration(1000000);
    if (bytesPerSecond > 0 && m_output->bufferSize() > 0)
        m_stallMs = std::max<qint64>(500, 4000LL * m_output->bufferSize() / bytesPerSecond);
    m_sinceChange.start();
    return m_device && m_output->error() == QAudio::NoError;
}

int QtAudioSink::BufferSize() const {
    return m_output ? m_output->bufferSize() : 0;
}

int QtAudioSink::PeriodSize() const {
    return m_output ? m_output->periodSize() : 0;
}

int QtAudioSink::BytesFree() {
    if (!m_output) return 0;
    const int free = m_output->bytesFree();
    if (free != m_lastFree) {
        m_lastFree = free;
        m_sinceChange.restart();
    } else if (m_sinceChange.elapsed() > m_stallMs && m_output->state() != QAudio::StoppedState) {
        // Pausing and resuming starts a stream that waits for a pre-buffer.
        m_output->suspend();
        m_output->resume();
        m_sinceChange.restart();
    }
    return free;
}

int QtAudioSink::Error() const {
    if (!m_output) return QAudio::OpenError;
    if (!m_device && m_output->error() == QAudio::NoError) return QAudio::OpenError;
    return m_output->error();
}

qint64 QtAudioSink::Write(const char* data, qint64 n) {
    // An underrun leaves the output idle with that error until the next
    // write; its state-change signal would need an event loop here.
    if (m_output && m_output->state() == QAudio::IdleState && m_output->error() == QAudio::UnderrunError)
        ++m_underruns;
    return m_device ? m_device->write(data, n) : -1;
}
