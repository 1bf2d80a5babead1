// The settings page in the real main window, under X with the PulseAudio null
// sink: a course whose video has a grid picture and a tone on the left
// channel only plays first with the stored settings (GPU surface, stereo);
// then "Mono Audio", the GPU surface off and Quality "Low" are chosen on the
// page, the course is opened again and the same item plays with both
// channels equal on the sink's monitor and pictures scaled by picking the
// nearest pixel ("Pause on Focus Lost", chosen too, pauses it while the
// window has no focus). Last, "Farsi" and "Restart": the program starts again right
// to left. Pictures of the page in English and Farsi go to <build>/screens/.
// The course opens from its stored description: no server is reached.
#include "TestMain.h"
#include "app/Startup.h"
#include "widgets/StyleSheet.h"
#include "widgets/MessageDialog.h"
#include "app/MainWindow.h"
#include "widgets/IconButton.h"
#include "model/CourseModel.h"
#include "course/CoursePage.h"
#include "course/LibraryPage.h"
#include "course/LibraryRow.h"
#include "course/MediaRow.h"
#include "course/SidePanel.h"
#include "media/Decoder.h"
#include "media/FrameConverter.h"
#include "platform/Platform.h"
#include "settings/SettingsPage.h"
#include "store/AppGlobals.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "view/FootBar.h"
#include "view/VolumeControl.h"
#include "view/PlaybackArea.h"
#include "view/RateControl.h"
#include "view/BarSlider.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QThread>
#include <QTranslator>

#include <cmath>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {
class RecordingPlatform : public Platform {
public:
    RecordingPlatform() { m_previous = Platform::setInstance(this); }
    ~RecordingPlatform() override { Platform::setInstance(m_previous); }
    QString DataFolder() override { return {}; }
    void KeepAwake(bool) override {}
    void MediaState(const QString&, bool) override {}
    void Topmost(QWidget*, bool) override {}
    bool Open(const QUrl&) override { return true; }
    bool Restart() override {
        ++restarts;
        return true;
    }
    int restarts = 0;

private:
    Platform* m_previous = nullptr;
};

bool NullSinkAvailable() {
    QProcess p;
    p.start("pactl", {"list", "short", "sinks"});
    return p.waitForFinished(10000) && p.exitCode() == 0 && p.readAllStandardOutput().contains("nullsink");
}

// Records the null sink's monitor in stereo while it lives.
class StereoRecorder {
public:
    static constexpr int rate = 48000;
    bool Start(const QString& file) {
        m_file = file;
        m_proc.start("sh", {"-c",
                            "exec parec -d nullsink.monitor --format=s16le --rate=48000 --channels=2 "
                            "--latency-msec=10 --raw > \"$0\"",
                            m_file});
        if (!m_proc.waitForStarted(5000)) return false;
        for (int i = 0; i < 500 && QFileInfo(m_file).size() < rate / 10; ++i)
            QThread::msleep(10);
        return QFileInfo(m_file).size() > 0;
    }
    // Interleaved left, right samples.
    std::vector<qint16> Stop() {
        m_proc.terminate();
        m_proc.waitForFinished(5000);
        QFile f(m_file);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        f.remove();
        std::vector<qint16> s(size_t(bytes.size() / 2));
        memcpy(s.data(), bytes.constData(), s.size() * 2);
        return s;
    }

private:
    QProcess m_proc;
    QString m_file;
};

// Over the frames where the left channel sounds: RMS of the left channel
// and of the difference between the channels, as fractions of full scale.
struct Channels {
    double left = 0, difference = 0;
    int frames = 0;
};

Channels Measure(const std::vector<qint16>& s) {
    Channels c;
    double l2 = 0, d2 = 0;
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        if (std::abs(s[i]) < 1000 && std::abs(s[i + 1]) < 1000) continue;
        l2 += double(s[i]) * s[i];
        d2 += double(s[i] - s[i + 1]) * (s[i] - s[i + 1]);
        ++c.frames;
    }
    if (c.frames) {
        c.left = std::sqrt(l2 / c.frames) / 32768;
        c.difference = std::sqrt(d2 / c.frames) / 32768;
    }
    return c;
}

bool Hits(QWidget* w) {
    QPoint p = w->rect().center();
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        const int x = qMin(w->width(), w->sizeHint().width()) / 2;
        p = QPoint(w->isLeftToRight() ? x : w->width() - x, w->height() / 2);
    }
    QWidget* hit = QApplication::widgetAt(w->mapToGlobal(p));
    return w->isVisible() && w->width() > 0 && w->height() > 0 && (hit == w || w->isAncestorOf(hit));
}

// A left click at w's visible place, delivered through its window.
bool Click(QWidget* w) {
    // A tool tip left by the pointer's last place may lie over the target.
    QToolTip::hideText();
    // The display is shared: another program's window may have come over ours.
    w->window()->raise();
    // The page may still be settling after a scroll.
    if (!QTest::qWaitFor([w] { return Hits(w); }, 1000)) {
        qWarning() << w << "is not where a click would reach it:" << w->isVisible() << w->size()
                   << QApplication::widgetAt(w->mapToGlobal(w->rect().center()))
                   << w->mapTo(w->window(), QPoint()) << w->window()->geometry()
                   << QGuiApplication::topLevelAt(w->mapToGlobal(w->rect().center()))
                   << QApplication::topLevelAt(w->mapToGlobal(w->rect().center()));
        return false;
    }
    QPoint p = w->rect().center();
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        const int x = qMin(w->width(), w->sizeHint().width()) / 2;
        p = QPoint(w->isLeftToRight() ? x : w->width() - x, w->height() / 2);
    }
    QWidget* top = w->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      top->mapFromGlobal(w->mapToGlobal(p)));
    return true;
}

bool Choose(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    if (index < 0 || !Click(combo)) return false;
    QAbstractItemView* view = combo->view();
    if (!QTest::qWaitFor([&] { return view->isVisible(); }, 3000)) return false;
    const QModelIndex item = view->model()->index(index, combo->modelColumn());
    view->scrollTo(item, QAbstractItemView::PositionAtCenter);
    QTest::qWait(50);
    QWidget* popup = view->window();
    const QPoint global = view->viewport()->mapToGlobal(view->visualRect(item).center());
    QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, Qt::NoModifier, popup->mapFromGlobal(global));
    return QTest::qWaitFor([&] { return !view->isVisible(); }, 3000) && combo->currentText() == text;
}

void Reveal(SettingsPage* page, QWidget* w) {
    page->scrollArea()->ensureWidgetVisible(w, 10, 40);
    QTest::qWait(30);
}

QByteArray Stored(const QString& key) {
    QSqlQuery q;
    q.prepare("SELECT val FROM configs WHERE key=?");
    q.addBindValue(key);
    return q.exec() && q.next() ? q.value(0).toByteArray() : QByteArray();
}

const QByteArray kLid = QByteArray::fromHex("5e5e00000000000000000001");
const QByteArray kCid = QByteArray::fromHex("5e5e00000000000000000002");
const QByteArray kItem = QByteArray::fromHex("5e5e00000000000000000003");
} // namespace

class TestSettingsWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void settingsChangePlaybackAndLanguage();
    void restartStoresWhatClosingStores();
    void formKeepsBothMargins_data();
    void formKeepsBothMargins();
    void wheelScrollsPageOverControls();

private:
    // What one play of the item showed.
    struct Play {
        Channels channels;
        int pixelFormat = -1;
        QSize size; // of the last picture
        int shades = 0;
        int pictures = 0;
        QList<bool> focus; // playing after losing focus, after regaining it
    };
    // Opens the course from the library, clicks the item and records the
    // monitor until the item ends; then back to the library.
    Play OpenAndPlay(MainWindow& win, const QString& recording);
    SettingsPage* OpenSettings(MainWindow& win);
};

SettingsPage* TestSettingsWindow::OpenSettings(MainWindow& win) {
    LibraryPage* library = win.sidePanel()->library();
    if (!QTest::qWaitFor([&] { return library->isVisible(); }, 5000)) {
        qWarning("the library is not shown");
        return nullptr;
    }
    if (!Click(library->settingsButton())) return nullptr;
    auto* page = qobject_cast<SettingsPage*>(win.sidePanel()->settings());
    if (!page || !QTest::qWaitFor([&] { return page->isVisible(); }, 3000)) {
        qWarning() << "the settings page is not shown" << page << win.sidePanel()->settings();
        return nullptr;
    }
    return page;
}

TestSettingsWindow::Play TestSettingsWindow::OpenAndPlay(MainWindow& win, const QString& recording) {
    Play play;
    LibraryPage* library = win.sidePanel()->library();
    LibraryRow* row = nullptr;
    if (!QTest::qWaitFor([&] { return (row = library->findChild<LibraryRow*>()) && row->isVisible(); }, 5000))
        return play;
    Click(row);
    CoursePage* page = win.sidePanel()->coursePage();
    if (!QTest::qWaitFor([&] { return page->isVisible(); }, 20000)) return play;
    MediaRow* media = nullptr;
    for (MediaRow* m : page->findChildren<MediaRow*>())
        if (m->id() == kItem) media = m;
    if (!media) return play;
    page->scrollArea()->ensureWidgetVisible(media);
    QTest::qWait(30);

    // The surface receives each picture first and keeps it until the next.
    QSet<quint32> shades;
    FrameConverter converter;
    auto paint = connect(win.decoder(), &Decoder::Paint, this, [&](AVFrame* f) {
        ++play.pictures;
        play.pixelFormat = f->format;
        play.size = QSize(f->width, f->height);
        if (!win.decoder()->QueuesPlanar() || play.pictures % 10 != 5) return;
        // Counted as the CPU surface shows the picture: converted to RGB32.
        QImage shown(f->width, f->height, QImage::Format_RGB32);
        if (!converter.Convert(f, shown.bits(), int(shown.bytesPerLine()))) return;
        for (int y = 0; y < shown.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(shown.constScanLine(y));
            for (int x = 0; x < shown.width(); ++x)
                shades.insert(line[x]);
        }
        play.shades = qMax(play.shades, shades.size());
        shades.clear();
    });
    bool ended = false;
    // At the first second the window loses and regains focus, as when the
    // user switches to another window and back.
    auto end = connect(win.decoder(), &Decoder::Playing, this, [&](int second) {
        if (second == -2) ended = true;
        if (second == 1 && play.focus.isEmpty()) {
            QEvent deactivate(QEvent::WindowDeactivate);
            QCoreApplication::sendEvent(&win, &deactivate);
            play.focus << win.playing();
            QEvent activate(QEvent::WindowActivate);
            QCoreApplication::sendEvent(&win, &activate);
            play.focus << win.playing();
        }
    });
    StereoRecorder recorder;
    if (!recorder.Start(recording)) qWarning("the monitor does not record");
    Click(media);
    if (!QTest::qWaitFor([&] { return ended; }, 30000)) qWarning("the item did not end");
    QTest::qWait(300); // the device's last buffer reaches the monitor
    play.channels = Measure(recorder.Stop());
    disconnect(paint);
    disconnect(end);
    Click(page->backButton());
    (void)QTest::qWaitFor([&] { return library->isVisible(); }, 5000);
    return play;
}

void TestSettingsWindow::settingsChangePlaybackAndLanguage() {
    if (!NullSinkAvailable()) QSKIP("needs the PulseAudio null sink \"nullsink\"");
    QTemporaryDir dir;
    const QString folder = dir.filePath("course");
    QDir().mkpath(folder);
    // A grid picture (lossless, so only black and white) at 64 x 48 and a
    // tone on the left channel only, 3 s.
    const QString mp4 = dir.filePath("grid.mp4");
    QProcess ff;
    ff.start("ffmpeg", {"-v",
                        "error",
                        "-y",
                        "-f",
                        "lavfi",
                        "-i",
                        "aevalsrc=0.4*sin(2*PI*440*t)|0:s=48000:d=3",
                        "-f",
                        "lavfi",
                        "-i",
                        "color=c=black:s=64x48:r=25:d=3",
                        "-vf",
                        "drawgrid=w=8:h=8:t=2:c=white",
                        "-c:a",
                        "aac",
                        "-b:a",
                        "128k",
                        "-c:v",
                        "libx264",
                        "-qp",
                        "0",
                        "-pix_fmt",
                        "yuv420p",
                        mp4});
    QVERIFY(ff.waitForFinished(120000) && ff.exitCode() == 0);
    const QString velo = CourseModel::MediaPath(folder, kItem, false);
    QCOMPARE(QProcess::execute(VELO_EXE, {"pack", mp4, velo}), 0);
    const qint64 size = QFileInfo(velo).size();

    QVERIFY(Database::Open(dir.filePath("data")));
    const QJsonObject info{{"name", "Settings Course"}};
    const QJsonArray data{QJsonObject{{"_id", QString::fromLatin1(kItem.toHex())},
                                      {"type", "vid"},
                                      {"stat", 1},
                                      {"name", "Grid and left tone"},
                                      {"time", 3000},
                                      {"size", QJsonArray{size, 0}},
                                      {"cdn", QJsonArray{1, 0}}}};
    QSqlQuery q;
    q.prepare("INSERT INTO courses (lid, cid, data, info, path, last) VALUES (?, ?, ?, ?, ?, 1)");
    q.addBindValue(kLid);
    q.addBindValue(kCid);
    q.addBindValue(QJsonDocument(data).toJson(QJsonDocument::Compact));
    q.addBindValue(QJsonDocument(info).toJson(QJsonDocument::Compact));
    q.addBindValue(folder);
    QVERIFY(q.exec());

    RecordingPlatform platform;
    auto settings = std::make_unique<Settings>();
    Settings::setInstance(settings.get());
    settings->SetLanguage("English");
    settings->vgpu = true; // stored before: the GPU surface draws
    settings->Write("vgpu", QByteArray("1"));
    settings->pratea = true;
    auto translator = std::make_unique<QTranslator>();
    QVERIFY(Startup::LoadTranslation(*translator, settings->plang));
    QCoreApplication::installTranslator(translator.get());
    settings->ltr = Startup::LeftToRight();
    siteBase = MakeSiteBase("www.tarsilo.test", settings->plang);
    const QString shots = QStringLiteral(TARSILO_BINARY_DIR "/screens");
    QDir().mkpath(shots);

    auto win = std::make_unique<MainWindow>();
    win->move(0, 0);
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));

    // The stored settings: decoder pictures on the GPU surface, stereo sound.
    const Play before = OpenAndPlay(*win, dir.filePath("before.raw"));
    qInfo("before: %d pictures, format %d, left %.3f, left-right %.3f over %d frames", before.pictures,
          before.pixelFormat, before.channels.left, before.channels.difference, before.channels.frames);
    QVERIFY(before.pictures > 10);
    QCOMPARE(before.pixelFormat, int(AV_PIX_FMT_YUV420P));
    QVERIFY(before.channels.frames > StereoRecorder::rate);           // over a second of sound
    QVERIFY(before.channels.difference > 0.5 * before.channels.left); // the right channel is silent
    QCOMPARE(before.focus, QList<bool>({true, true}));                // focus changes do not pause

    SettingsPage* page = OpenSettings(*win);
    QVERIFY(page);
    QCOMPARE(page->title()->text(), QString("Settings"));
    QVERIFY(page->isLeftToRight());
    win->grab().save(shots + "/settings-en.png");
    for (QWidget* w :
         std::initializer_list<QWidget*>{page->pauseOnFocus(), page->mono(), page->gpu(), page->quality(3)}) {
        Reveal(page, w);
        QVERIFY(Click(w));
    }
    QTRY_COMPARE(Stored("amono"), QByteArray("1"));
    QCOMPARE(Stored("vgpu"), QByteArray("0"));
    QCOMPARE(Stored("vquality"), QByteArray("3"));
    QCOMPARE(Stored("ppause"), QByteArray("1"));
    win->grab().save(shots + "/settings-en-audio.png");
    QVERIFY(Click(page->backButton()));

    const Play after = OpenAndPlay(*win, dir.filePath("after.raw"));
    qInfo("after: %d pictures, format %d with %d shades, left %.3f, left-right %.3f over %d frames",
          after.pictures, after.pixelFormat, after.shades, after.channels.left, after.channels.difference,
          after.channels.frames);
    QVERIFY(after.pictures > 10);
    // Scaled on the CPU now: planar at the area's size, for the CPU surface.
    QCOMPARE(after.pixelFormat, int(AV_PIX_FMT_YUV420P));
    QVERIFY2(after.size != before.size, qPrintable(QStringLiteral("%1x%2").arg(after.size.width()).arg(after.size.height())));
    QVERIFY(after.shades > 0 && after.shades <= 4);     // nearest pixel: no new shades
    QVERIFY(after.channels.frames > StereoRecorder::rate);
    QVERIFY(after.channels.left > 0.05);
    QVERIFY(after.channels.difference < 0.02 * after.channels.left + 0.002); // both channels equal
    QCOMPARE(after.focus, QList<bool>({false, true})); // paused while the window had no focus

    // In a process started without OpenGL, switching the GPU on offers a
    // restart; "Later" keeps the choice for the next start. Off again asks nothing.
    page = OpenSettings(*win);
    QVERIFY(page);
    openGLAvailable = false;
    Reveal(page, page->gpu());
    QVERIFY(Click(page->gpu()));
    QPointer<MessageDialog> gpuDialog;
    QTRY_VERIFY((gpuDialog = page->findChild<MessageDialog*>()) && gpuDialog->isVisible());
    bool explained = false;
    for (QLabel* l : gpuDialog->findChildren<QLabel*>())
        explained |= l->text().contains("drawn with the GPU after the program restarts");
    QVERIFY(explained);
    QPushButton* later = nullptr;
    for (QPushButton* b : gpuDialog->buttons()->findChildren<QPushButton*>())
        if (b->text() == "Later") later = b;
    QVERIFY(later);
    QVERIFY(Click(later));
    QTRY_VERIFY(gpuDialog.isNull());
    QCOMPARE(Stored("vgpu"), QByteArray("1"));
    QCOMPARE(platform.restarts, 0);
    QVERIFY(Click(page->gpu()));
    QCOMPARE(Stored("vgpu"), QByteArray("0"));
    QVERIFY(!page->findChild<MessageDialog*>());
    openGLAvailable = true;
    QVERIFY(Click(page->backButton()));

    // Farsi, then "Restart".
    page = OpenSettings(*win);
    QVERIFY(page);
    Reveal(page, page->language());
    QVERIFY(Choose(page->language(), "Farsi"));
    MessageDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = page->findChild<MessageDialog*>()) && dialog->isVisible());
    QPushButton* restart = nullptr;
    for (QPushButton* b : dialog->buttons()->findChildren<QPushButton*>())
        if (b->text() == "Restart") restart = b;
    QVERIFY(restart);
    dialog->grab().save(shots + "/settings-restart-dialog.png");
    QVERIFY(Click(restart));
    QTRY_COMPARE(platform.restarts, 1);
    QCOMPARE(Stored("plang"), QByteArray("Farsi"));

    // The program quits; the one started again goes through start-up with
    // the stored language.
    win.reset();
    QCoreApplication::removeTranslator(translator.get());
    settings = std::make_unique<Settings>();
    Settings::setInstance(settings.get());
    QCOMPARE(settings->plang, QString("Farsi"));
    translator = std::make_unique<QTranslator>();
    QVERIFY(Startup::LoadTranslation(*translator, settings->plang));
    QCoreApplication::installTranslator(translator.get());
    settings->ltr = Startup::LeftToRight();
    QVERIFY(!settings->ltr);
    siteBase = MakeSiteBase("www.tarsilo.test", settings->plang);

    win = std::make_unique<MainWindow>();
    win->move(0, 0);
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    page = OpenSettings(*win);
    QVERIFY(page);
    QVERIFY(page->isRightToLeft());
    QCOMPARE(win->sidePanel()->layoutDirection(), Qt::RightToLeft);
    QCOMPARE(page->title()->text(), QCoreApplication::translate("SettingsPage", "Settings"));
    QVERIFY(page->title()->text() != "Settings");
    // The form's labels sit right of their fields; drop-downs stay left to right.
    QWidget* label = page->form()->labelForField(page->device());
    QVERIFY(label);
    QVERIFY(label->mapTo(page, QPoint()).x() > page->device()->mapTo(page, QPoint()).x());
    QVERIFY(page->device()->isLeftToRight() && page->buffer()->isLeftToRight());
    QCOMPARE(page->language()->currentText(), QString("Farsi"));
    QVERIFY(page->mono()->isChecked() && !page->gpu()->isChecked() && page->quality(3)->isChecked());
    win->grab().save(shots + "/settings-fa.png");
    Reveal(page, page->amplify());
    win->grab().save(shots + "/settings-fa-audio.png");

    win.reset();
    QCoreApplication::removeTranslator(translator.get());
    Settings::setInstance(nullptr);
}

// Volume and speed stay in memory until the window closes. "Restart" closes
// the window the same way, so both are stored before the program quits.
void TestSettingsWindow::restartStoresWhatClosingStores() {
    QTemporaryDir dir;
    QVERIFY(Database::Open(dir.filePath("data")));
    // One course, so that the window opens on its library.
    QSqlQuery q;
    q.prepare("INSERT INTO courses (lid, cid, data, info, path, last) VALUES (?, ?, '[]', ?, ?, 1)");
    q.addBindValue(kLid);
    q.addBindValue(kCid);
    q.addBindValue(QByteArray(R"({"name": "Settings Course"})"));
    q.addBindValue(dir.filePath("course"));
    QVERIFY(q.exec());
    RecordingPlatform platform;
    Settings settings;
    Settings::setInstance(&settings);
    settings.SetLanguage("English");
    settings.ltr = true;
    settings.pratea = true; // a speed change asks nothing
    siteBase = MakeSiteBase("www.tarsilo.test", settings.plang);
    {
        MainWindow win;
        win.move(0, 0);
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        FootBar* foot = win.playbackArea()->foot();
        const int gain = settings.pgain, rate = settings.prate;
        foot->gain()->Step(gain > 50 ? -10 : 10, true);
        foot->rate()->Step(rate > 5 ? -1 : 1, true);
        QVERIFY(settings.pgain != gain && settings.prate != rate);

        SettingsPage* page = OpenSettings(win);
        QVERIFY(page);
        Reveal(page, page->language());
        QVERIFY(Choose(page->language(), "Farsi"));
        MessageDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = page->findChild<MessageDialog*>()) && dialog->isVisible());
        QPushButton* restart = nullptr;
        for (QPushButton* b : dialog->buttons()->findChildren<QPushButton*>())
            if (b->text() == "Restart") restart = b;
        QVERIFY(restart);
        QVERIFY(Click(restart));
        QTRY_COMPARE(platform.restarts, 1);
        QVERIFY(!win.isVisible());
    }
    QCOMPARE(Stored("plang"), QByteArray("Farsi"));
    QCOMPARE(Stored("pgain"), QByteArray::number(settings.pgain));
    QCOMPARE(Stored("prate"), QByteArray::number(settings.prate));
    Settings::setInstance(nullptr);
}

void TestSettingsWindow::formKeepsBothMargins_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "English";
    QTest::newRow("Farsi") << "Farsi";
}

// The form fits the panel in every language: the drop-downs end 15 px before
// the panel's trailing edge, as the labels start 15 px after its leading one
// (a field too wide beside its label goes below it).
void TestSettingsWindow::formKeepsBothMargins() {
    QFETCH(QString, language);
    QTemporaryDir dir;
    QVERIFY(Database::Open(dir.filePath("data")));
    RecordingPlatform platform;
    Settings settings;
    Settings::setInstance(&settings);
    settings.SetLanguage(language);
    QTranslator translator;
    QVERIFY(Startup::LoadTranslation(translator, settings.plang));
    QCoreApplication::installTranslator(&translator);
    settings.ltr = Startup::LeftToRight();
    siteBase = MakeSiteBase("www.tarsilo.test", settings.plang);
    {
        MainWindow win;
        win.move(0, 0);
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        SettingsPage* page = OpenSettings(win);
        QVERIFY(page);
        QCOMPARE(page->isLeftToRight(), language == "English");
        QWidget* view = page->scrollArea()->viewport();
        QCOMPARE(page->content()->width(), view->width()); // nothing cut off
        for (QWidget* field : std::initializer_list<QWidget*>{page->language(), page->device()}) {
            const QRect box(field->mapTo(view, QPoint()), field->size());
            const QRect label(page->form()->labelForField(field)->mapTo(view, QPoint()),
                              page->form()->labelForField(field)->size());
            const int leading = page->isLeftToRight() ? label.left() : view->width() - 1 - label.right();
            const int trailing = page->isLeftToRight() ? view->width() - 1 - box.right() : box.left();
            QCOMPARE(leading, 15);
            QCOMPARE(trailing, 15);
        }
        const QString shots = QStringLiteral(TARSILO_BINARY_DIR "/screens/settings-margins-") + language;
        win.grab().save(shots + ".png");
        Reveal(page, page->quality(3));
        win.grab().save(shots + "-quality.png");
    }
    QCoreApplication::removeTranslator(&translator);
    Settings::setInstance(nullptr);
}

// The X server's own wheel (button 4 up, 5 down) at a widget's centre.
bool Wheel(QWidget* w, int notches) {
    const QPoint at = w->mapToGlobal(w->rect().center());
    QStringList args{"mousemove",
                     "--sync",
                     QString::number(at.x()),
                     QString::number(at.y()),
                     "click",
                     "--repeat",
                     QString::number(qAbs(notches)),
                     "--delay",
                     "30",
                     notches < 0 ? "4" : "5"};
    const bool ok = QProcess::execute("xdotool", args) == 0;
    QTest::qWait(200);
    return ok;
}

// The wheel over a drop-down or a slider that has no focus scrolls the page and
// changes nothing; with the focus (a click or Tab gives it) it changes the control.
void TestSettingsWindow::wheelScrollsPageOverControls() {
    QTemporaryDir dir;
    QVERIFY(Database::Open(dir.filePath("data")));
    RecordingPlatform platform;
    Settings settings;
    Settings::setInstance(&settings);
    settings.SetLanguage("English");
    settings.ltr = true;
    siteBase = MakeSiteBase("www.tarsilo.test", settings.plang);
    {
        MainWindow win;
        win.move(0, 0);
        win.resize(900, 600);
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        SettingsPage* page = OpenSettings(win);
        QVERIFY(page);
        QScrollBar* bar = page->scrollArea()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0); // the page scrolls at this size
        const QString language = page->language()->currentText();
        const int cache = settings.pcache;
        for (QWidget* control : std::initializer_list<QWidget*>{page->from(), page->buffer(), page->device(),
                                                                page->language()}) {
            const QByteArray name = control == page->from()     ? "From"
                                    : control == page->buffer() ? "Buffer"
                                    : control == page->device() ? "Device"
                                                                : "Language";
            Reveal(page, control);
            QVERIFY2(Hits(control), name.constData());
            QVERIFY(!control->hasFocus());
            auto* combo = qobject_cast<QComboBox*>(control);
            const QString text = combo ? combo->currentText() : QString();
            const int value = combo ? 0 : page->buffer()->value();
            const int scrolled = bar->value();
            const int notches = scrolled > bar->minimum() ? -3 : 3;
            QVERIFY(Wheel(control, notches));
            QVERIFY2(bar->value() != scrolled, name.constData());
            if (combo)
                QCOMPARE(combo->currentText(), text);
            else
                QCOMPARE(page->buffer()->value(), value);
        }
        QCOMPARE(settings.plang, language);
        QCOMPARE(settings.pcache, cache);
        // With the focus, the wheel is the control's.
        Reveal(page, page->buffer());
        win.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&win));
        page->buffer()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(page->buffer()->hasFocus());
        const int before = page->buffer()->value();
        QVERIFY(Wheel(page->buffer(), -2));
        QVERIFY(page->buffer()->value() != before);
    }
    Settings::setInstance(nullptr);
}

static int RunTests(int argc, char** argv) {
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName("Tarsilo");
    Startup::RegisterFonts();
    app.setStyleSheet(StyleSheet::Build());
    TestSettingsWindow test;
    return QTest::qExec(&test, argc, argv);
}
TARSILO_TEST_ENTRY(RunTests)
#include "tst_settingswindow.moc"
