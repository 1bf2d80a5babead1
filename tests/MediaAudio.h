#pragma once
// Shared by the media engine tests: frames made in memory, a recorder of the
// PulseAudio null sink's monitor, and the measurements taken on a recording.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace media_test {

// Frames whose buffers count their release, to prove nothing leaks.
inline std::atomic<int>& framesFreed() {
    static std::atomic<int> n{0};
    return n;
}

inline void countingFree(void*, uint8_t* data) {
    av_free(data);
    ++framesFreed();
}

inline AVFrame* wrapBuffer(AVFrame* f, int bytes) {
    uint8_t* data = static_cast<uint8_t*>(av_mallocz(size_t(bytes)));
    f->buf[0] = av_buffer_create(data, size_t(bytes), countingFree, nullptr, 0);
    f->data[0] = data;
    return f;
}

// Packed signed 16-bit tone, phase carried over between calls.
inline AVFrame* toneFrame(double freq, int rate, int channels, int samples, double& phase,
                          double amplitude = 0.5) {
    AVFrame* f = av_frame_alloc();
    f->format = AV_SAMPLE_FMT_S16;
    f->sample_rate = rate;
    f->nb_samples = samples;
    av_channel_layout_default(&f->ch_layout, channels);
    wrapBuffer(f, samples * channels * 2);
    f->linesize[0] = samples * channels * 2;
    auto* out = reinterpret_cast<int16_t*>(f->data[0]);
    for (int i = 0; i < samples; ++i) {
        const int16_t v = int16_t(std::lround(std::sin(phase) * amplitude * 32767));
        for (int c = 0; c < channels; ++c)
            *out++ = v;
        phase += 2 * M_PI * freq / rate;
    }
    phase = std::fmod(phase, 2 * M_PI);
    return f;
}

// A small RGB32 picture; its first byte tells frames apart.
inline AVFrame* videoFrame(int w, int h, uint8_t mark) {
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_RGB32;
    f->width = w;
    f->height = h;
    wrapBuffer(f, w * h * 4);
    f->linesize[0] = w * 4;
    f->data[0][0] = mark;
    return f;
}

inline bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000)) return false;
    if (out) *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// True when a PulseAudio server with the null sink "nullsink" answers.
inline bool nullSinkAvailable() {
    QByteArray sinks;
    return run("pactl", {"list", "short", "sinks"}, &sinks) && sinks.contains("nullsink");
}

// Records the null sink's monitor as mono s16 at `rate` while it lives. The
// recorder writes straight into a file, so a busy test thread loses nothing.
class MonitorRecorder {
public:
    static constexpr int rate = 48000;
    bool Start() {
        m_file = QDir::temp().filePath(
            QString("tarsilo-monitor-%1-%2.raw").arg(QCoreApplication::applicationPid()).arg(quintptr(this)));
        m_proc.start("sh", {"-c",
                            "exec parec -d nullsink.monitor --format=s16le --rate=" + QString::number(rate) +
                                " --channels=1 --latency-msec=10 --raw > \"$0\"",
                            m_file});
        if (!m_proc.waitForStarted(5000)) return false;
        // Recording has begun once the monitor delivers bytes.
        for (int i = 0; i < 500 && QFileInfo(m_file).size() < rate / 10; ++i)
            QThread::msleep(10);
        m_anchor = QFileInfo(m_file).size() / 2;
        return m_anchor > 0;
    }
    // The sample that was being recorded when Start returned.
    qint64 Anchor() const { return m_anchor; }
    std::vector<int16_t> Stop() {
        m_proc.terminate();
        m_proc.waitForFinished(5000);
        QFile f(m_file);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        f.remove();
        std::vector<int16_t> s(size_t(bytes.size() / 2));
        memcpy(s.data(), bytes.constData(), s.size() * 2);
        return s;
    }

private:
    QProcess m_proc;
    QString m_file;
    qint64 m_anchor = 0;
};

// Samples louder than the threshold: first and last index, or -1.
struct Span {
    qint64 first = -1, last = -1;
    double seconds() const { return first < 0 ? 0 : double(last - first + 1) / MonitorRecorder::rate; }
};

inline Span soundSpan(const std::vector<int16_t>& s, int threshold = 1000) {
    Span span;
    for (size_t i = 0; i < s.size(); ++i)
        if (std::abs(int(s[i])) > threshold) {
            if (span.first < 0) span.first = qint64(i);
            span.last = qint64(i);
        }
    return span;
}

// Seconds of sound: 5 ms windows holding a sample louder than the threshold.
// Unlike a span, a short stall of the device does not lengthen it.
inline double loudSeconds(const std::vector<int16_t>& s, int threshold = 1000) {
    const size_t w = MonitorRecorder::rate / 200;
    size_t loud = 0;
    for (size_t i = 0; i + w <= s.size(); i += w)
        for (size_t j = i; j < i + w; ++j)
            if (std::abs(int(s[j])) > threshold) {
                ++loud;
                break;
            }
    return double(loud) * double(w) / MonitorRecorder::rate;
}

// Frequency from the median distance between rising zero crossings over
// [from, to), interpolated between samples; a short gap does not move it.
inline double frequency(const std::vector<int16_t>& s, qint64 from, qint64 to) {
    std::vector<double> at, periods;
    for (qint64 i = std::max<qint64>(from, 0) + 1; i < to && i < qint64(s.size()); ++i) {
        const double a = s[size_t(i - 1)], b = s[size_t(i)];
        if (a < 0 && b >= 0) at.push_back(double(i - 1) + a / (a - b));
    }
    for (size_t i = 1; i < at.size(); ++i)
        periods.push_back(at[i] - at[i - 1]);
    if (periods.empty()) return 0;
    std::nth_element(periods.begin(), periods.begin() + long(periods.size() / 2), periods.end());
    return MonitorRecorder::rate / periods[periods.size() / 2];
}

inline double rms(const std::vector<int16_t>& s, qint64 from, qint64 to) {
    double sum = 0;
    for (qint64 i = from; i < to; ++i)
        sum += double(s[size_t(i)]) * s[size_t(i)];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// Longest run of near-silence inside [from, to), in seconds.
inline double longestGap(const std::vector<int16_t>& s, qint64 from, qint64 to, int threshold = 1000) {
    // A sine crosses zero twice a period: a gap is only silence longer than 5 ms.
    qint64 run = 0, best = 0;
    for (qint64 i = from; i < to; ++i) {
        run = std::abs(int(s[size_t(i)])) > threshold ? 0 : run + 1;
        best = std::max(best, run);
    }
    return double(best) / MonitorRecorder::rate;
}

} // namespace media_test
