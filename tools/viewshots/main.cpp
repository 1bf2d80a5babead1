// viewshots: shows the playback area in a 900 x 600 window, plays the demo
// course through the real media engine from the test publisher server, and
// saves a screenshot of each view:
//   1-idle.png     the idle screen
//   2-loading.png  buffering the long video over a slow content server
//   3-media.png    the long video playing with head and foot bars; the seek
//                  bar's light part is what has been fetched so far
//   4-audio.png    an audio item with its own picture as poster
//   5-error.png    the content server answers 503
//
//   viewshots --publisher DIR --out DIR [--gpu]
// Runs inside tools/netbox.sh (TARSILO_SERVER_CONTROL names the server's
// control endpoint) on an X server with a sound device; see viewshots.sh.
#include "widgets/StyleSheet.h"
#include "model/CourseModel.h"
#include "media/Decoder.h"
#include "store/AppGlobals.h"
#include "store/BrandConfig.h"
#include "store/Settings.h"
#include "view/FootBar.h"
#include "view/PlaybackArea.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTranslator>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

namespace {
int Fail(const char* what) {
    std::fprintf(stderr, "viewshots: %s\n", what);
    return 1;
}

// Runs the event loop until done() or timeoutMs; false on time-out.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void Settle(int ms) {
    WaitFor([] { return false; }, ms);
}

bool PostFaults(QNetworkAccessManager& net, const QByteArray& plan) {
    const QString control = qEnvironmentVariable("TARSILO_SERVER_CONTROL");
    if (control.isEmpty()) return false;
    QNetworkRequest request(QUrl(control + QStringLiteral("/faults")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = net.post(request, plan);
    WaitFor([reply] { return reply->isFinished(); }, 5000);
    const bool ok = reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    return ok;
}

bool Shot(QWidget* window, const QString& path) {
    QCoreApplication::processEvents();
    const QPixmap pixmap = window->screen()->grabWindow(window->winId());
    const bool ok = pixmap.save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

const CourseRow* FindRow(const CourseListing& listing, const QString& id) {
    for (const CourseRow& row : listing.rows)
        if (row.id == QByteArray::fromHex(id.toLatin1())) return &row;
    return nullptr;
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tarsilo"));
    QCoreApplication::setApplicationVersion(QStringLiteral("5.3.3.33"));
    for (const char* font : {":/font/fn.ttf", ":/font/fb.ttf", ":/font/ft.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(font));
    app.setStyleSheet(StyleSheet::Build());
    QTranslator english;
    english.load(QStringLiteral(":/qm/English"));
    QCoreApplication::installTranslator(&english);
    siteBase = MakeSiteBase(QString::fromLatin1(BrandConfig::siteHost), QStringLiteral("English"));

    QString publisher, out;
    bool gpu = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--publisher") && i + 1 < args.size())
            publisher = args[++i];
        else if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            out = args[++i];
        else if (args[i] == QLatin1String("--gpu"))
            gpu = true;
    }
    if (publisher.isEmpty() || out.isEmpty())
        return Fail("usage: viewshots --publisher DIR --out DIR [--gpu]");
    QDir().mkpath(out);

    // The demo course, read from the publisher folder as the refresh would deliver it.
    const QString lid = QStringLiteral("64d1b0a0c0ffee0000000001");
    const QString cid = QStringLiteral("64d1c0a0c0ffee0000000001");
    QFile dataFile(publisher + QStringLiteral("/%1/%2/data.json").arg(lid, cid));
    QFile infoFile(publisher + QStringLiteral("/%1/%2/info.json").arg(lid, cid));
    if (!dataFile.open(QIODevice::ReadOnly) || !infoFile.open(QIODevice::ReadOnly))
        return Fail("the demo course is missing from the publisher folder");
    const QJsonObject info = CourseModel::ParseInfo(infoFile.readAll());

    // An empty storage folder: every file streams from the content server.
    QTemporaryDir storage;
    QDir(storage.path()).mkpath(QStringLiteral("data"));
    const QString pictures = storage.filePath(QStringLiteral("data"));
    for (const QFileInfo& picture : QDir(publisher + QStringLiteral("/img")).entryInfoList(QDir::Files))
        QFile::copy(picture.filePath(), pictures + QLatin1Char('/') + picture.fileName());
    const CourseListing listing =
        CourseModel::List(CourseModel::ParseData(dataFile.readAll()), {}, storage.path());
    const CourseRow* video = FindRow(listing, QStringLiteral("64d1d0a0c0ffee0000000103"));
    const CourseRow* failing = FindRow(listing, QStringLiteral("64d1d0a0c0ffee0000000101"));
    const CourseRow* audio = nullptr;
    for (const CourseRow& row : listing.rows)
        if (row.kind == CourseRow::Media && row.audio && !row.img.isEmpty()) audio = &row;
    if (!video || !failing || !audio) return Fail("the demo course lacks the expected items");

    Settings settings;
    settings.vgpu = gpu;
    settings.ltr = true; // English
    Settings::setInstance(&settings);

    // The window as the main window lays it out, without the side panel.
    QWidget window;
    window.setWindowFlags(window.windowFlags() | Qt::FramelessWindowHint);
    window.setObjectName(QStringLiteral("shots"));
    window.setStyleSheet(QStringLiteral("#shots {background: #000}"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(1, 1, 1, 1);
    auto* main = new PlaybackArea(&window);
    layout->addWidget(main);
    window.resize(900, 600);
    window.move(0, 0);
    window.show();

    Decoder decoder;
    int started = 0, lastSecond = -1, errors = 0;
    double loading = -1;
    QObject::connect(&decoder, &Decoder::Started, main, [&](const CourseRow& item, int w, int h) {
        main->Start(item, w, h);
        ++started;
    });
    QObject::connect(&decoder, &Decoder::Paint, main, [main](AVFrame* f) { main->Frame(f); });
    QObject::connect(&decoder, &Decoder::Loading, main, [&](double x, const QString& text) {
        main->ShowLoading(x, text);
        loading = x;
    });
    QObject::connect(&decoder, &Decoder::Downloading, main, [main](int s) { main->foot()->SetAvailable(s); });
    QObject::connect(&decoder, &Decoder::Playing, main, [&](int s) {
        if (s == -1) main->foot()->SetPlaying(decoder.PlayPause(1));
        if (s >= 0) {
            lastSecond = s;
            main->foot()->SetPosition(s);
        }
    });
    QObject::connect(&decoder, &Decoder::Error, main, [&](int code, int detail, const QString& text) {
        decoder.Stop();
        main->ShowError(code, detail, text);
        ++errors;
    });
    const qreal ratio = window.devicePixelRatioF();
    decoder.Resize(int(main->width() * ratio), int(main->height() * ratio));
    decoder.SetCourse(storage.path(), QLatin1Char('.') + QString::fromLatin1(BrandConfig::contentDomain) +
                                          QLatin1Char('/') + lid + QLatin1Char('/') +
                                          QString::fromLatin1(BrandConfig::accessSegment) + QLatin1Char('/') +
                                          cid + QLatin1Char('/'));
    QNetworkAccessManager net;
    bool ok = true;

    main->ShowIdle();
    Settle(800);
    ok &= Shot(&window, out + QStringLiteral("/1-idle.png"));

    // A slow content server: buffering takes a while, then the file keeps arriving.
    if (!PostFaults(net, R"({"rules": [{"host": "dl*", "rate": 400000}]})"))
        return Fail("the server's control endpoint does not answer");
    main->SetCourse(info.value(QStringLiteral("img")).toString(), pictures);
    main->ShowLoading(0);
    decoder.Play(*video, 0);
    if (!WaitFor([&] { return loading >= 0.3 || started; }, 60000)) return Fail("no loading progress");
    Settle(300);
    ok &= Shot(&window, out + QStringLiteral("/2-loading.png"));

    if (!WaitFor([&] { return lastSecond >= 6; }, 90000)) return Fail("the video does not play");
    main->Activity(true);
    Settle(300);
    ok &= Shot(&window, out + QStringLiteral("/3-media.png"));

    // The idle rule, on the real timer's pace.
    for (int i = 0; i < 3; ++i) {
        Settle(1000);
        main->Activity(false);
    }
    Settle(300);
    ok &= Shot(&window, out + QStringLiteral("/3b-media-idle.png"));
    main->Activity(true);

    decoder.Stop();
    WaitFor([&] { return decoder.PendingPlays() == 0; }, 10000);
    main->ShowPoster();

    PostFaults(net, R"({"rules": []})");
    started = 0;
    lastSecond = -1;
    main->ShowLoading(0);
    decoder.Play(*audio, 0);
    if (!WaitFor([&] { return lastSecond >= 2; }, 60000)) return Fail("the audio item does not play");
    Settle(300);
    ok &= Shot(&window, out + QStringLiteral("/4-audio.png"));
    decoder.Stop();
    WaitFor([&] { return decoder.PendingPlays() == 0; }, 10000);

    // The content server fails.
    PostFaults(net, R"({"rules": [{"host": "dl*", "status": 503}]})");
    main->ShowLoading(0);
    decoder.Play(*failing, 0);
    if (!WaitFor([&] { return errors > 0; }, 60000)) return Fail("no error from a failing server");
    Settle(300);
    ok &= Shot(&window, out + QStringLiteral("/5-error.png"));

    decoder.Stop(true);
    return ok ? 0 : 1;
}
