#pragma once
#include "model/CourseModel.h"
#include "media/AvHolders.h"
#include "media/Downloader.h"
#include "media/Player.h"
#include "media/VeloReader.h"

#include <QAudioFormat>
#include <QFile>
#include <QMetaType>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

// Plays one media item at a time: opens the item's file through the byte
// source, reads the container, decodes AAC (and H.264), runs the audio graph
// (abuffer -> atempo -> volume -> aformat -> abuffersink) and the video graph
// (buffer -> scale -> format -> buffersink: 4:2:0 video stays planar and is
// converted to RGB32 as each picture leaves the queue; straight through when
// the GPU draws), and feeds the Player's queue in decode order.
//
// Thread contract: the object lives in its own thread (event loop, started
// by the constructor), where each Play runs one play routine to its end.
// Play, Stop, Seek, SetRate, SetGain, Resize and PlayPause are called from the
// GUI thread; they only write request fields (each value before its flag)
// and touch the Player's flags. Signals are emitted from the Decoder thread
// (Paint and audio Errors from the Player thread, Downloading also from the
// Downloader thread): connect GUI receivers queued (the default).
class Decoder : public QThread, private ReadHooks {
    Q_OBJECT
public:
    explicit Decoder(QObject* parent = nullptr);
    ~Decoder() override;

    // The open course: its storage folder and its remote base on the content
    // server (continues the host name after "dl<N>", ends with "/").
    void SetCourse(const QString& folder, const QString& remoteBase);

    // Queues a play of item. With "pcont" on, the resume second is read here
    // from the metas table: call it on the GUI thread, which owns the
    // database. The second form takes the resume second as given.
    void Play(const CourseRow& item);
    void Play(const CourseRow& item, int resumeSecond);
    // Plays queued and not yet finished.
    int PendingPlays() const { return m_pending; }
    // Ends the current play. With wait (application exit) the thread also ends.
    void Stop(bool wait = false);
    // mode: 0 nearest, 1 backward, 16 forward key frame. Ignored while a
    // seek is pending, before the media is open, or beyond the available part.
    void Seek(int second, int mode);
    void SetRate(double rate);
    void SetGain(double gain);
    // The last rate and gain asked for.
    double rate() const { return m_rate; }
    double gain() const { return m_gain; }
    void Resize(int width, int height);
    // a: 1 play, 0 pause, -1 toggle; the new state, false while stopping.
    bool PlayPause(int a);

    // The resume second stored for an item (0 without a row), and its write.
    // GUI thread. A failed write loses only the resume point.
    static int StoredSecond(const QByteArray& itemId);
    static void StoreSecond(const QByteArray& itemId, int second);
    // The size the CPU path scales a video of videoWidth x videoHeight to for
    // a playback area of areaWidth x areaHeight (0 x 0: the video's size):
    // the area's video rectangle (aspect kept) with the width rounded to a
    // multiple of 16 and the height to a multiple of 2.
    static QSize ScaledSize(int videoWidth, int videoHeight, int areaWidth, int areaHeight);

    // Video frames of the current (or last) play: decoded, and of those
    // skipped before scaling (rate above 1, or decoding behind playback).
    int FramesDecoded() const { return m_framesDecoded; }
    int FramesSkipped() const { return m_framesSkipped; }
    // Samples a sound frame leaving the audio graph. The Player's queue is
    // bounded by its count of frames, sound and pictures alike, and stays
    // full while decoding runs ahead: small sound frames make that bound
    // hold about 75 ms of media (2 pictures at 30 per second, 28 sound
    // frames at 48 kHz) rather than the 450 ms of 1,024-sample frames (15
    // pictures, 21 MB at 1280 x 718), on top of the device's 100 ms and the
    // pictures waiting for the sound in it.
    static constexpr int soundFrameSamples = 128;
    // The play's pictures are planar 4:2:0 at the area's size, in the
    // Player's queue and in Paint; the CPU surface converts the one it paints.
    bool QueuesPlanar() const { return m_planar; }

    Player* player() { return m_player.get(); }
    Downloader* downloader() { return m_downloader.get(); }
    int Available() const { return m_downloader->Available(); }
    bool IsOpened() const { return m_opened; }

Q_SIGNALS:
    // The media is open; width and height of the video, 0 and 0 for audio.
    void Started(CourseRow item, int width, int height);
    // The playable time grew.
    void Downloading(int seconds);
    // Buffering progress, with the byte source's status text.
    void Loading(double fraction, QString text = QString());
    // -1 play started, -2 media ended, else the second just decoded (once
    // per second); afterSeek on the first report after a seek.
    void Playing(int seconds, bool afterSeek = false);
    // A video frame to draw; the receiver owns the frame and frees it. The
    // CPU path's frames are at the area's size, RGB32 or (4:2:0 video)
    // planar YUV 4:2:0; the GPU path's are the decoder's own.
    void Paint(AVFrame* frame);
    void Error(int code, int detail = 0, QString text = QString());
    // A play of item itemId has ended (stopped, failed or replaced) and its
    // file is closed: nothing of this play reads or writes it any more.
    void Closed(QByteArray itemId);

protected:
    // Decoder thread: the loop has sent this round's resize, rate and gain
    // commands (a test may call the request methods from here).
    virtual void RequestsApplied() {}

private:
    // ReadHooks, Decoder thread.
    bool Stopping() override { return m_stop; }
    bool SeekPending() override { return m_seekPending; }
    void WaitPlayerDrained() override;
    void ReportLoading(double fraction, const QString& text) override { Q_EMIT Loading(fraction, text); }

    static int ReadPacketCb(void* opaque, uint8_t* buf, int size);
    static int64_t SeekCb(void* opaque, int64_t offset, int whence);

    void PlayRoutine(const CourseRow& item, int resumeSecond);
    void OpenSource(const CourseRow& item);
    void OpenMedia();
    void SetUpAudio(AVStream* stream);
    void SetUpVideo(AVStream* stream);
    // What a filter graph's source was built for; a frame that differs gets
    // the graph built again (Build*Graph), with the same output.
    struct AudioSource {
        int rate = 0;
        int format = -1;
        quint64 mask = 0; // channel layout (native order)
        bool operator==(const AudioSource& o) const {
            return rate == o.rate && format == o.format && mask == o.mask;
        }
    };
    struct VideoSource {
        int width = 0, height = 0;
        int format = -1;
        AVRational sar{1, 1};
        bool operator==(const VideoSource& o) const {
            return width == o.width && height == o.height && format == o.format && sar.num == o.sar.num &&
                   sar.den == o.sar.den;
        }
    };
    // The channel mask a layout plays as: its own, or the usual one for its
    // count (0 when that count has none).
    static quint64 SourceMask(const AVChannelLayout& layout);
    static VideoSource VideoSourceOf(int width, int height, int format, AVRational sar);
    void BuildAudioGraph(const AudioSource& source);
    void BuildVideoGraph(const VideoSource& source);
    void FlushAudioGraph();
    void QueueAudioFrames(); // what the audio graph yields, into the Player's queue
    void Loop();
    void DoSeek();
    void OnAudio(AVPacket* packet);
    void OnVideo(AVPacket* packet);
    bool PeekKeyFrame(AVPacket* packet);
    void QueueVideoFrame(); // m_frame, just decoded
    void OnEnd();
    void CloseAll();
    // Fails with the code recorded by the read callback when there is one.
    [[noreturn]] void Raise(int code, int result);

    std::unique_ptr<Player> m_player;
    std::unique_ptr<Downloader> m_downloader;

    // -- Written by the GUI thread, read by the loop between packets.
    std::atomic<double> m_rate{1.0};
    std::atomic<double> m_gain{1.0};
    std::atomic<bool> m_stop{true};
    std::atomic<bool> m_resizeRequested{false};
    std::atomic<bool> m_rateRequested{false};
    std::atomic<bool> m_gainRequested{false};
    std::atomic<bool> m_seekPending{false};
    std::atomic<int> m_seekTarget{0};
    std::atomic<int> m_seekMode{0};
    std::atomic<int> m_outWidth{0}, m_outHeight{0};
    std::atomic<int> m_pending{0};
    std::atomic<int> m_framesDecoded{0}, m_framesSkipped{0}; // written by the Decoder thread
    QMutex m_courseLock;
    QString m_folder, m_remoteBase; // guarded by m_courseLock

    // -- Decoder thread (opened is also read by Seek).
    std::atomic<bool> m_opened{false};
    bool m_afterSeek = false;
    bool m_drained = false; // the video decoder was sent the end of the stream
    bool m_peekKey = false; // the next video packet starts a play or follows a seek
    int64_t m_shownPts = AV_NOPTS_VALUE; // the peeked key frame, until it comes out again
    bool m_readFailed = false; // the read callback recorded a failure
    bool m_gpu = false;
    int m_duration = -1;
    int m_lastSecond = -1;
    double m_frameCounter = 0;
    QFile m_file;
    VeloReader m_reader;
    AVIOContext* m_io = nullptr; // owned, with its buffer
    AVStream* m_audioStream = nullptr;
    AVStream* m_videoStream = nullptr;
    CodecContextPtr m_audioCodec, m_videoCodec;
    FilterGraphPtr m_audioGraph, m_videoGraph;
    AVFilterContext* m_ain = nullptr; // owned by m_audioGraph, as are the others
    AVFilterContext* m_aout = nullptr;
    AVFilterContext* m_vin = nullptr;
    AVFilterContext* m_vout = nullptr;
    AudioSource m_audioSource; // of the audio graph as it stands
    VideoSource m_videoSource;
    QAudioFormat m_outFormat;         // the sound output's, fixed for the play
    const char* m_outSampleFormat = "s16"; // the same, by FFmpeg's name
    PacketPtr m_packet;
    FramePtr m_frame, m_filtered;
    // Set by the Decoder thread before the play's first picture is queued;
    // read by any thread.
    std::atomic<bool> m_planar{false};
};
