#include "media/Decoder.h"
#include "media/PlayFailure.h"
#include "store/ItemMetas.h"
#include "store/Settings.h"

#include <QAudioDeviceInfo>
#include <QDir>
#include <QMetaMethod>
#include <QVariant>

#include <cmath>
#include <new>
#include <stdexcept>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

namespace {
constexpr unsigned long pollMs = 50;
// Decoding is behind (a picture is skipped rather than scaled) with at most
// this many frames queued and less sound than this left in the device.
constexpr qint64 behindFrames = 3;
constexpr qint64 behindSoundMs = 25;

Settings& settings() {
    static Settings fallback; // only for tools and tests that made none
    Settings* s = Settings::instance();
    return s ? *s : fallback;
}

QString number(double v) {
    return QString::number(v, 'g', 6);
}

// The output device: by name among the default realm's devices, then among
// any realm's (platforms whose audio back-end names its realm otherwise);
// without a match the system's default device.
QAudioDeviceInfo outputDevice(const QString& name) {
    // The settings' first choice names the system's default itself; listing
    // the devices costs tens of milliseconds on some back-ends.
    if (name == QLatin1String("Default Output Device")) return QAudioDeviceInfo::defaultOutputDevice();
    const auto devices = QAudioDeviceInfo::availableDevices(QAudio::AudioOutput);
    for (const QAudioDeviceInfo& d : devices)
        if (d.realm() == "default" && d.deviceName() == name) return d;
    for (const QAudioDeviceInfo& d : devices)
        if (d.deviceName() == name) return d;
    return QAudioDeviceInfo::defaultOutputDevice();
}
} // namespace

Decoder::Decoder(QObject* parent)
    : QThread(parent), m_player(std::make_unique<Player>()), m_downloader(std::make_unique<Downloader>()) {
    qRegisterMetaType<CourseRow>("CourseRow");
    qRegisterMetaType<AVFrame*>("AVFrame*");
    m_player->SetStopFlag(&m_stop);
    // Relays from the Player thread; a frame nobody draws is freed.
    connect(
        m_player.get(), &Player::Paint, this,
        [this](AVFrame* frame) {
            static const QMetaMethod paint = QMetaMethod::fromSignal(&Decoder::Paint);
            if (!isSignalConnected(paint)) {
                av_frame_free(&frame);
                return;
            }
            Q_EMIT Paint(frame);
        },
        Qt::DirectConnection);
    connect(m_player.get(), &Player::Error, this, &Decoder::Error, Qt::DirectConnection);
    connect(m_downloader.get(), &Downloader::Downloading, this, &Decoder::Downloading, Qt::DirectConnection);
    moveToThread(this);
    start(QThread::TimeCriticalPriority);
}

Decoder::~Decoder() {
    Stop(true);
    m_player->wait();
}

void Decoder::SetCourse(const QString& folder, const QString& remoteBase) {
    QMutexLocker l(&m_courseLock);
    m_folder = folder;
    m_remoteBase = remoteBase;
}

int Decoder::StoredSecond(const QByteArray& itemId) {
    return int(ItemMetas::Number(itemId));
}

void Decoder::StoreSecond(const QByteArray& itemId, int second) {
    ItemMetas::SetNumber(itemId, second);
}

void Decoder::Play(const CourseRow& item) {
    Play(item, settings().pcont ? StoredSecond(item.id) : 0);
}

void Decoder::Play(const CourseRow& item, int resumeSecond) {
    ++m_pending;
    QMetaObject::invokeMethod(
        this,
        [this, item, resumeSecond] {
            PlayRoutine(item, resumeSecond);
            --m_pending;
        },
        Qt::QueuedConnection);
}

void Decoder::Stop(bool wait) {
    m_stop = true;
    m_player->Stop();
    if (wait) {
        quit();
        this->wait();
    }
}

void Decoder::Seek(int second, int mode) {
    if (m_seekPending || !m_opened) return;
    m_seekTarget = second;
    if (second <= m_downloader->Available()) {
        m_seekMode = mode;
        m_seekPending = true;
        m_player->Flush();
    }
}

void Decoder::SetRate(double rate) {
    m_rate = rate;
    m_rateRequested = true;
}

void Decoder::SetGain(double gain) {
    m_gain = gain;
    m_gainRequested = true;
}

void Decoder::Resize(int width, int height) {
    m_outWidth = width;
    m_outHeight = height;
    m_resizeRequested = true;
}

bool Decoder::PlayPause(int a) {
    if (m_stop) return false;
    if (!m_player->IsRunning() && a == 0) return false;
    return m_player->PlayPause(a);
}

void Decoder::WaitPlayerDrained() {
    while (m_player->IsRunning() && !m_stop && m_player->Count() > 0)
        QThread::msleep(pollMs);
}

int Decoder::ReadPacketCb(void* opaque, uint8_t* buf, int size) {
    auto* self = static_cast<Decoder*>(opaque);
    const int n = self->m_downloader->Read(*self, buf, size);
    if (n == AVERROR_EXIT) self->m_readFailed = true;
    return n;
}

int64_t Decoder::SeekCb(void* opaque, int64_t offset, int whence) {
    return static_cast<Decoder*>(opaque)->m_downloader->Seek(offset, whence);
}

void Decoder::Raise(int code, int result) {
    if (m_readFailed) {
        const Downloader::Failure f = m_downloader->ReadError();
        throw PlayFailure(f.code, f.detail, f.text);
    }
    throw PlayFailure(code, result);
}

void Decoder::PlayRoutine(const CourseRow& item, int resumeSecond) {
    // The first FFmpeg call of the thread: none is made before a play, so
    // that the player's executable can load FFmpeg's libraries once its
    // window shows (media/ffmpeg/FfmpegLibraries.h).
    av_log_set_level(AV_LOG_QUIET);
    m_seekPending = false;
    m_afterSeek = false;
    m_stop = false;
    m_readFailed = false;
    m_frameCounter = 0;
    m_drained = false;
    m_peekKey = true;
    m_shownPts = AV_NOPTS_VALUE;
    m_framesDecoded = 0;
    m_framesSkipped = 0;
    m_lastSecond = -1;
    m_duration = -1;
    Q_EMIT Playing(-1);
    try {
        OpenSource(item);
        if (m_stop) throw PlayFailure(0);
        OpenMedia();
        if (m_stop) throw PlayFailure(0);
        m_opened = true;
        Q_EMIT Started(item, m_videoCodec ? m_videoCodec->width : 0, m_videoCodec ? m_videoCodec->height : 0);

        m_downloader->SetIndex(m_reader.AudioEntries(), int(m_reader.AudioCount()), m_duration);
        if (resumeSecond < m_downloader->Available() && m_duration - resumeSecond > 30) {
            m_seekTarget = resumeSecond;
            if (resumeSecond != 0) m_seekPending = true;
        }
        Loop();
    } catch (const PlayFailure& e) {
        if (!m_stop && e.code != 0) Q_EMIT Error(e.code, e.detail, e.text);
    } catch (const std::bad_alloc&) {
        // Memory ran out in a container of ours (the Player's queue, a
        // string): the play ends with its number, like a failed FFmpeg
        // allocation. Everything it holds is freed below as after any failure.
        if (!m_stop) Q_EMIT Error(PlayFailure::outOfMemory, AVERROR(ENOMEM));
    } catch (const std::length_error&) {
        if (!m_stop) Q_EMIT Error(PlayFailure::outOfMemory, AVERROR(ENOMEM));
    }
    CloseAll();
    Q_EMIT Closed(item.id);
}

void Decoder::OpenSource(const CourseRow& item) {
    const MediaChoice choice = CourseModel::ChooseMedia(item, settings().vlow);
    QString folder, remoteBase;
    {
        QMutexLocker l(&m_courseLock);
        folder = m_folder.isEmpty() ? item.folder : m_folder;
        remoteBase = m_remoteBase;
    }
    // "Delete Files" removes the course's folder; it comes back for the next
    // play. Only the folder itself: a missing parent (a drive not mounted)
    // stays a failure rather than a new folder tree on another disk.
    QDir().mkdir(folder);
    m_file.setFileName(QDir(folder).filePath(choice.fileName));
    if (choice.fileName.isEmpty() || !m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        throw PlayFailure(11, int(m_file.error()));
    if (m_downloader->Open(&m_file, choice.size, choice.cdn, remoteBase + choice.fileName)) return;
    while (!m_downloader->IsReady()) {
        if (m_stop) throw PlayFailure(0);
        if (m_downloader->Error()) {
            const Downloader::Failure f = m_downloader->DownloadFailure();
            throw PlayFailure(f.code, f.detail, f.text);
        }
        Q_EMIT Loading(0, m_downloader->StatusText());
        QThread::msleep(pollMs);
    }
}

void Decoder::OpenMedia() {
    auto* buffer = static_cast<uint8_t*>(av_malloc(Downloader::ioBufferSize));
    if (!buffer) throw PlayFailure(601);
    m_io = avio_alloc_context(buffer, Downloader::ioBufferSize, 0, this, &Decoder::ReadPacketCb, nullptr,
                              &Decoder::SeekCb);
    if (!m_io) {
        av_free(buffer);
        throw PlayFailure(601);
    }
    const int opened = m_reader.Open(m_io);
    if (opened < 0) Raise(opened == AVERROR(ENOMEM) ? PlayFailure::outOfMemory : 602, opened);
    AVFormatContext* format = m_reader.Format();
    m_duration = int(format->duration / 1000000);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (m_stop) throw PlayFailure(0);
        AVStream* s = format->streams[i];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            SetUpVideo(s);
        else if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            SetUpAudio(s);
    }
    m_packet.reset(av_packet_alloc());
    m_frame.reset(av_frame_alloc());
    m_filtered.reset(av_frame_alloc());
    if (!m_packet || !m_frame || !m_filtered) throw PlayFailure::OutOfMemory();
}

void Decoder::SetUpAudio(AVStream* stream) {
    m_audioStream = stream;
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) throw PlayFailure(640);
    m_audioCodec.reset(avcodec_alloc_context3(codec));
    if (!m_audioCodec) throw PlayFailure(641);
    m_audioCodec->thread_count = 1;
    int r = avcodec_parameters_to_context(m_audioCodec.get(), stream->codecpar);
    if (r < 0) throw PlayFailure(642, r);
    if ((r = avcodec_open2(m_audioCodec.get(), codec, nullptr)) < 0) throw PlayFailure(643, r);

    const AudioSource source{m_audioCodec->sample_rate, int(m_audioCodec->sample_fmt),
                             SourceMask(m_audioCodec->ch_layout)};

    // Output format: the device's preference, adjusted by the audio settings.
    const Settings& s = settings();
    const QAudioDeviceInfo device = outputDevice(s.adevice);
    QAudioFormat format = device.preferredFormat();
    format.setCodec("audio/pcm");
    format.setChannelCount(s.amono ? 1 : std::max(1, av_popcount64(source.mask)));
    if (s.arate != 0) format.setSampleRate(s.arate);
    if (s.asample == "Int16") {
        format.setSampleType(QAudioFormat::SignedInt);
        format.setSampleSize(16);
    } else if (s.asample == "Int32") {
        format.setSampleType(QAudioFormat::SignedInt);
        format.setSampleSize(32);
    } else if (s.asample == "Float") {
        format.setSampleType(QAudioFormat::Float);
    } else if (s.asample == "UInt8") {
        format.setSampleType(QAudioFormat::UnSignedInt);
    }
    if (format.sampleRate() <= 0) format.setSampleRate(m_audioCodec->sample_rate);
    const char* fmtName = "s16";
    switch (format.sampleType()) {
    case QAudioFormat::SignedInt:
        if (format.sampleSize() != 32) format.setSampleSize(16);
        fmtName = format.sampleSize() == 32 ? "s32" : "s16";
        break;
    case QAudioFormat::UnSignedInt:
        format.setSampleSize(8);
        fmtName = "u8";
        break;
    case QAudioFormat::Float:
        format.setSampleSize(32);
        fmtName = "flt";
        break;
    default:
        format.setSampleType(QAudioFormat::SignedInt);
        format.setSampleSize(16);
        break;
    }
    format.setByteOrder(QAudioFormat::LittleEndian);
    m_outFormat = format;
    m_outSampleFormat = fmtName;

    BuildAudioGraph(source);
    m_player->Start(device, format);
}

quint64 Decoder::SourceMask(const AVChannelLayout& layout) {
    // The source needs a channel mask; streams that name only a count get
    // the usual layout for that count (none for counts without one: 0).
    if (layout.order == AV_CHANNEL_ORDER_NATIVE) return layout.u.mask;
    AVChannelLayout usual{};
    av_channel_layout_default(&usual, std::max(1, layout.nb_channels));
    const quint64 mask = usual.order == AV_CHANNEL_ORDER_NATIVE ? usual.u.mask : 0;
    av_channel_layout_uninit(&usual);
    return mask;
}

void Decoder::BuildAudioGraph(const AudioSource& source) {
    m_audioSource = AudioSource(); // until this graph is whole
    m_ain = m_aout = nullptr;
    m_audioGraph.reset(avfilter_graph_alloc());
    if (!m_audioGraph) throw PlayFailure(644);
    m_audioGraph->nb_threads = 1;
    AVFilterGraph* g = m_audioGraph.get();
    auto make = [g](const char* filter, const char* name, int createCode) {
        AVFilterContext* c = avfilter_graph_alloc_filter(g, avfilter_get_by_name(filter), name);
        if (!c) throw PlayFailure(createCode);
        return c;
    };
    auto init = [](AVFilterContext* c, const QString& args, int code) {
        const int r = avfilter_init_str(c, args.isNull() ? nullptr : args.toUtf8().constData());
        if (r < 0) throw PlayFailure(code, r);
    };

    m_ain = make("abuffer", "ain", 645);
    if (source.mask == 0) throw PlayFailure(646, AVERROR(EINVAL)); // a channel count with no layout
    init(m_ain,
         QString("sample_rate=%1:sample_fmt=%2:channel_layout=0x%3:time_base=%4/%5")
             .arg(source.rate)
             .arg(av_get_sample_fmt_name(AVSampleFormat(source.format)))
             .arg(source.mask, 0, 16)
             .arg(m_audioStream->time_base.num)
             .arg(m_audioStream->time_base.den),
         646);
    AVFilterContext* atempo = make("atempo", "atempo", 647);
    init(atempo, "tempo=" + number(m_rate), 648);
    AVFilterContext* avolume = make("volume", "avolume", 649);
    init(avolume, "volume=" + number((settings().aamp + 1) * m_gain), 650);
    AVFilterContext* aformat = make("aformat", "aformat", 651);
    init(aformat,
         QString("sample_rates=%1:sample_fmts=%2:channel_layouts=%3c")
             .arg(m_outFormat.sampleRate())
             .arg(m_outSampleFormat)
             .arg(m_outFormat.channelCount()),
         652);
    m_aout = make("abuffersink", "aout", 653);
    init(m_aout, QString(), 654);

    int r;
    if ((r = avfilter_link(m_ain, 0, atempo, 0)) < 0) throw PlayFailure(655, r);
    if ((r = avfilter_link(atempo, 0, avolume, 0)) < 0) throw PlayFailure(656, r);
    if ((r = avfilter_link(avolume, 0, aformat, 0)) < 0) throw PlayFailure(657, r);
    if ((r = avfilter_link(aformat, 0, m_aout, 0)) < 0) throw PlayFailure(658, r);
    if ((r = avfilter_graph_config(g, nullptr)) < 0) throw PlayFailure(659, r);
    av_buffersink_set_frame_size(m_aout, unsigned(soundFrameSamples));
    m_audioSource = source;
}

void Decoder::SetUpVideo(AVStream* stream) {
    m_videoStream = stream;
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) throw PlayFailure(610);
    m_videoCodec.reset(avcodec_alloc_context3(codec));
    if (!m_videoCodec) throw PlayFailure(611);
    int r = avcodec_parameters_to_context(m_videoCodec.get(), stream->codecpar);
    if (r < 0) throw PlayFailure(612, r);
    m_videoCodec->thread_count = 1;
    m_videoCodec->thread_type = FF_THREAD_FRAME;
    if ((r = avcodec_open2(m_videoCodec.get(), codec, nullptr)) < 0) throw PlayFailure(613, r);

    m_gpu = settings().GpuSurface();
    BuildVideoGraph(VideoSourceOf(m_videoCodec->width, m_videoCodec->height, int(m_videoCodec->pix_fmt),
                                  m_videoCodec->sample_aspect_ratio));
}

Decoder::VideoSource Decoder::VideoSourceOf(int width, int height, int format, AVRational sar) {
    return VideoSource{width, height, format, sar.num > 0 && sar.den > 0 ? sar : AVRational{1, 1}};
}

void Decoder::BuildVideoGraph(const VideoSource& source) {
    m_videoSource = VideoSource(); // until this graph is whole
    m_vin = m_vout = nullptr;
    m_planar = false;
    m_videoGraph.reset(avfilter_graph_alloc());
    if (!m_videoGraph) throw PlayFailure(614);
    AVFilterGraph* g = m_videoGraph.get();
    g->thread_type = AVFILTER_THREAD_SLICE;
    // Scaling and conversion run in 4 slices; the GPU path does neither.
    g->nb_threads = m_gpu ? 1 : 4;

    int r;
    m_vin = avfilter_graph_alloc_filter(g, avfilter_get_by_name("buffer"), "vin");
    if (!m_vin) throw PlayFailure(615);
    const QString vinArgs = QString("width=%1:height=%2:pix_fmt=%3:sar=%4/%5:time_base=%6/%7")
                                .arg(source.width)
                                .arg(source.height)
                                .arg(source.format)
                                .arg(source.sar.num)
                                .arg(source.sar.den)
                                .arg(m_videoStream->time_base.num)
                                .arg(m_videoStream->time_base.den);
    if ((r = avfilter_init_str(m_vin, vinArgs.toUtf8().constData())) < 0) throw PlayFailure(616, r);
    m_vout = avfilter_graph_alloc_filter(g, avfilter_get_by_name("buffersink"), "vout");
    if (!m_vout) throw PlayFailure(623);
    if ((r = avfilter_init_str(m_vout, nullptr)) < 0) throw PlayFailure(624, r);

    if (m_gpu) {
        if ((r = avfilter_link(m_vin, 0, m_vout, 0)) < 0) throw PlayFailure(631, r);
    } else {
        static const char* const scalers[] = {"bicubic", "bilinear", "neighbor"};
        const int quality = std::clamp(settings().vquality, 1, 3);
        AVFilterContext* vscale = avfilter_graph_alloc_filter(g, avfilter_get_by_name("scale"), "vscale");
        if (!vscale) throw PlayFailure(626);
        vscale->thread_type = AVFILTER_THREAD_SLICE;
        // The size is worked out here (aspect kept, rounded for the scaler's
        // fast paths) rather than by the filter, which would keep odd widths.
        const QSize out = ScaledSize(source.width, source.height, m_outWidth, m_outHeight);
        const QString scaleArgs =
            QString("w=%1:h=%2:flags=%3").arg(out.width()).arg(out.height()).arg(scalers[quality - 1]);
        if ((r = avfilter_init_str(vscale, scaleArgs.toUtf8().constData())) < 0) throw PlayFailure(626, r);
        AVFilterContext* vformat = avfilter_graph_alloc_filter(g, avfilter_get_by_name("format"), "vformat");
        if (!vformat) throw PlayFailure(716);
        // Resizing straight into RGB32 runs the scaler's plain C output path;
        // resizing in planar YUV and converting at the same size takes SIMD
        // code in both steps (about 30% less CPU a frame). 4:2:0 video leaves
        // the graph planar and the surface converts the picture it paints, so
        // the queue holds 12 bits a pixel rather than 32 and a picture
        // replaced before its painting is never converted.
        const bool planar = source.format == AV_PIX_FMT_YUV420P;
        if ((r = avfilter_init_str(vformat, planar ? "pix_fmts=yuv420p" : "pix_fmts=rgb32")) < 0)
            throw PlayFailure(627, r);
        if ((r = avfilter_link(m_vin, 0, vscale, 0)) < 0) throw PlayFailure(628, r);
        if ((r = avfilter_link(vscale, 0, vformat, 0)) < 0) throw PlayFailure(629, r);
        if ((r = avfilter_link(vformat, 0, m_vout, 0)) < 0) throw PlayFailure(630, r);
        m_planar = planar;
    }
    if ((r = avfilter_graph_config(g, nullptr)) < 0) throw PlayFailure(632, r);
    m_videoSource = source;
}

QSize Decoder::ScaledSize(int videoWidth, int videoHeight, int areaWidth, int areaHeight) {
    if (videoWidth <= 0 || videoHeight <= 0) return {0, 0};
    if (areaWidth <= 0 || areaHeight <= 0) {
        areaWidth = videoWidth;
        areaHeight = videoHeight;
    }
    // The playback area's rectangle for the video (aspect kept).
    int w = areaWidth;
    int h = int(std::lround(double(areaWidth) * videoHeight / videoWidth));
    if (areaHeight < h) {
        w = int(std::lround(double(areaHeight) * videoWidth / videoHeight));
        h = areaHeight;
    }
    // FFmpeg's scaler takes its SIMD paths for widths that are multiples of
    // 16 (an odd width costs three times the CPU); the surface stretches the
    // picture by the few pixels left over. Chroma rows come in pairs.
    w = std::max(16, (w + 8) / 16 * 16);
    h = std::max(2, (h + 1) / 2 * 2);
    return {w, h};
}

void Decoder::Loop() {
    while (!m_stop) {
        if (m_seekPending) DoSeek();
        // Each flag is taken (cleared) before its value is read: a request
        // that arrives while a command is sent sets it again for the next round.
        if (m_resizeRequested.exchange(false) && m_videoStream && !m_gpu) {
            const QSize out = ScaledSize(m_videoSource.width, m_videoSource.height, m_outWidth, m_outHeight);
            int r = avfilter_graph_send_command(m_videoGraph.get(), "vscale", "w",
                                                QByteArray::number(out.width()).constData(), nullptr, 0, 0);
            if (r < 0) throw PlayFailure(702, r);
            r = avfilter_graph_send_command(m_videoGraph.get(), "vscale", "h",
                                            QByteArray::number(out.height()).constData(), nullptr, 0, 0);
            if (r < 0) throw PlayFailure(703, r);
        }
        if (m_rateRequested.exchange(false)) {
            const int r = avfilter_graph_send_command(m_audioGraph.get(), "atempo", "tempo",
                                                      number(m_rate).toUtf8().constData(), nullptr, 0, 0);
            if (r < 0) throw PlayFailure(704, r);
        }
        if (m_gainRequested.exchange(false)) {
            const int r = avfilter_graph_send_command(
                m_audioGraph.get(), "avolume", "volume",
                number((settings().aamp + 1) * m_gain).toUtf8().constData(), nullptr, 0, 0);
            if (r < 0) throw PlayFailure(705, r);
        }
        RequestsApplied();

        const int r = m_reader.ReadPacket(m_packet.get());
        if (r < 0) {
            if (m_stop) break;
            // A failure that the read callback recorded ends the play, whatever the
            // reader made of the short read (try again, end of data).
            if (m_readFailed) Raise(706, r);
            if (r == AVERROR(EAGAIN)) continue;
            if (r == AVERROR_EOF) {
                OnEnd();
                continue;
            }
            Raise(706, r);
        }
        if (m_audioStream && m_packet->stream_index == m_audioStream->index)
            OnAudio(m_packet.get());
        else if (m_videoStream && m_packet->stream_index == m_videoStream->index)
            OnVideo(m_packet.get());
        av_packet_unref(m_packet.get());
    }
    throw PlayFailure(0);
}

void Decoder::DoSeek() {
    AVStream* s = m_videoStream ? m_videoStream : m_audioStream;
    const qint64 duration = s->duration > 0 ? s->duration : qint64(m_duration) * 1000000;
    const qint64 ts =
        std::clamp<qint64>(qint64(m_seekTarget) * s->time_base.den / s->time_base.num, 0, duration);
    if (!m_videoStream) {
        m_reader.Seek(s->index, ts, AVSEEK_FLAG_ANY);
    } else {
        m_reader.Seek(s->index, ts, m_seekMode);
        avcodec_flush_buffers(m_videoCodec.get());
        m_player->SeekFlush();
    }
    avcodec_flush_buffers(m_audioCodec.get());
    m_reader.Flush();
    // A read that ended in "try again" for this seek left its mark on the
    // I/O context; the next read starts afresh.
    m_io->error = 0;
    m_io->eof_reached = 0;
    m_frameCounter = 0;
    m_drained = false;
    m_peekKey = true;
    m_shownPts = AV_NOPTS_VALUE;
    m_seekPending = false;
    m_afterSeek = true;
}

void Decoder::OnAudio(AVPacket* packet) {
    if (avcodec_send_packet(m_audioCodec.get(), packet) < 0 ||
        avcodec_receive_frame(m_audioCodec.get(), m_frame.get()) < 0)
        return;
    const int second = int(packet->pts * m_audioStream->time_base.num / m_audioStream->time_base.den);
    if (second != m_lastSecond) {
        m_lastSecond = second;
        Q_EMIT Playing(second, m_afterSeek);
        m_afterSeek = false;
    }
    // The graph takes frames without checking them against what its source
    // was built for (a frame of another layout order but the same channels
    // would be refused), so they are checked here: a stream may change its
    // channels, rate or sample format in the middle (AAC switches between
    // one and two channels by the elements of its frames), and the graph is
    // then built again for the new frames. The sound output keeps its format.
    AVFrame* frame = m_frame.get();
    const AudioSource source{frame->sample_rate, frame->format, SourceMask(frame->ch_layout)};
    if (!(source == m_audioSource)) {
        FlushAudioGraph();
        BuildAudioGraph(source);
    }
    if (frame->ch_layout.order != AV_CHANNEL_ORDER_NATIVE) {
        av_channel_layout_uninit(&frame->ch_layout);
        av_channel_layout_from_mask(&frame->ch_layout, source.mask);
    }
    const int added =
        av_buffersrc_add_frame_flags(m_ain, frame, AV_BUFFERSRC_FLAG_KEEP_REF | AV_BUFFERSRC_FLAG_NO_CHECK_FORMAT);
    av_frame_unref(frame);
    if (added < 0) return;
    QueueAudioFrames();
}

void Decoder::QueueAudioFrames() {
    while (av_buffersink_get_frame(m_aout, m_filtered.get()) >= 0) {
        FramePtr out(av_frame_alloc());
        if (!out) throw PlayFailure::OutOfMemory();
        av_frame_move_ref(out.get(), m_filtered.get());
        m_player->Enqueue(out.release()); // the Player's queue owns it
    }
}

void Decoder::FlushAudioGraph() {
    // The sound the old graph still holds (atempo works in blocks) goes out
    // before the new graph's.
    if (!m_ain || av_buffersrc_add_frame_flags(m_ain, nullptr, 0) < 0) return;
    QueueAudioFrames();
}

void Decoder::OnVideo(AVPacket* packet) {
    if (m_peekKey && packet) {
        m_peekKey = false;
        if (packet->flags & AV_PKT_FLAG_KEY && PeekKeyFrame(packet)) return;
    }
    // nullptr drains the decoder at the end: the pictures it holds back for
    // reordering are the media's last ones.
    if (avcodec_send_packet(m_videoCodec.get(), packet) < 0) return;
    while (!m_stop && avcodec_receive_frame(m_videoCodec.get(), m_frame.get()) >= 0) {
        if (m_frame->pts == m_shownPts && m_shownPts != AV_NOPTS_VALUE) {
            m_shownPts = AV_NOPTS_VALUE; // the peeked key frame, decoded again: shown already
            av_frame_unref(m_frame.get());
            continue;
        }
        QueueVideoFrame();
    }
}

// The decoder holds each picture back until the pictures that may come
// before it in display order are decoded: after a start or a seek the key
// frame comes out only after two or three more frames. It is the first
// picture shown, so it is decoded alone and drained out at once, then the
// decoder restarts from the same packet for the frames after it (one key
// frame decoded twice, about half the time to the first picture).
bool Decoder::PeekKeyFrame(AVPacket* packet) {
    const int32_t place = m_reader.Place() - 1; // the key frame's own place
    if (place < 0 || avcodec_send_packet(m_videoCodec.get(), packet) < 0) return false;
    avcodec_send_packet(m_videoCodec.get(), nullptr);
    bool shown = false;
    while (avcodec_receive_frame(m_videoCodec.get(), m_frame.get()) >= 0) {
        if (!shown && !m_stop) {
            shown = true;
            m_shownPts = m_frame->pts;
            QueueVideoFrame();
        } else {
            av_frame_unref(m_frame.get());
        }
    }
    avcodec_flush_buffers(m_videoCodec.get());
    m_reader.SetPlace(place);
    return true;
}

void Decoder::QueueVideoFrame() {
    m_frameCounter += 1;
    ++m_framesDecoded;
    const bool first = m_frameCounter == 1 || m_player->IsSeekFlush();
    const bool behind = m_player->IsBehind(behindFrames, behindSoundMs);
    if (!first && (std::fmod(m_frameCounter, m_rate.load()) >= 1 || behind)) {
        ++m_framesSkipped;
        av_frame_unref(m_frame.get());
        return;
    }
    // As with sound, frames are checked here against what the graph was
    // built for: a stream whose pictures change size or pixel format gets a
    // graph built again for them.
    const VideoSource source =
        VideoSourceOf(m_frame->width, m_frame->height, m_frame->format, m_frame->sample_aspect_ratio);
    if (!(source == m_videoSource)) BuildVideoGraph(source);
    const int added = av_buffersrc_add_frame_flags(
        m_vin, m_frame.get(), AV_BUFFERSRC_FLAG_KEEP_REF | AV_BUFFERSRC_FLAG_NO_CHECK_FORMAT);
    av_frame_unref(m_frame.get());
    if (added < 0) throw PlayFailure(713, added);
    if (av_buffersink_get_frame(m_vout, m_filtered.get()) >= 0) {
        FramePtr out(av_frame_alloc());
        if (!out) throw PlayFailure::OutOfMemory();
        av_frame_move_ref(out.get(), m_filtered.get());
        m_player->Enqueue(out.release()); // the Player's queue owns it
    }
}

void Decoder::OnEnd() {
    if (m_videoStream && !m_drained) {
        m_drained = true; // until the next seek restarts the decoder
        OnVideo(nullptr);
    }
    while (m_player->IsRunning() && m_player->Count() > 0 && !m_stop)
        QThread::msleep(pollMs);
    Q_EMIT Playing(-2);
    if (!m_stop && m_player->IsRunning()) m_player->PlayPause(0);
    if (!m_seekPending && m_opened) {
        m_seekTarget = 0;
        if (m_downloader->Available() >= 0) {
            m_seekMode = 0;
            m_seekPending = true;
            m_player->Flush();
        }
    }
    if (!m_seekPending && !m_stop) QThread::msleep(pollMs); // nothing to read until a seek or a stop
}

void Decoder::CloseAll() {
    m_player->Stop();
    m_downloader->Finish();
    m_file.close();
    m_opened = false;
    m_audioCodec.reset();
    m_videoCodec.reset();
    m_audioGraph.reset();
    m_videoGraph.reset();
    m_ain = m_aout = m_vin = m_vout = nullptr;
    m_audioSource = AudioSource();
    m_videoSource = VideoSource();
    m_audioStream = m_videoStream = nullptr;
    m_reader.Close();
    if (m_io) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
    m_packet.reset();
    m_frame.reset();
    m_filtered.reset();
    m_player->wait();
}
