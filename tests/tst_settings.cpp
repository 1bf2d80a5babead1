// The settings page against the real configs table: every control writes its
// key (and a fresh load reads the same value), the night window's From/Till
// rules and what reaches the download queue, a vanished audio device, the
// buffer slider written on release, the language and reset dialogs, the help
// address. Controls are clicked at their visible place through the window.
// Then each setting changed on the page reaches the media engine at its next
// play: clips made with ffmpeg and packed with velo play through the real
// Decoder and Player into a recording sound sink.
#include "TestMain.h"
#include "app/Startup.h"
#include "widgets/StyleSheet.h"
#include "widgets/MessageDialog.h"
#include "widgets/IconButton.h"
#include "model/CourseModel.h"
#include "media/AudioSink.h"
#include "media/Decoder.h"
#include "media/FrameConverter.h"
#include "platform/Platform.h"
#include "settings/SettingsPage.h"
#include "store/AppGlobals.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "view/BarSlider.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <memory>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {
// Records what the page asks of the desktop instead of doing it.
class RecordingPlatform : public Platform {
public:
    // setInstance hands back the platform that was in place, and the destructor restores it.
    // Objects of this class therefore have to end in the reverse order of their creation.
    RecordingPlatform() { m_previous = Platform::setInstance(this); }
    ~RecordingPlatform() override { Platform::setInstance(m_previous); }
    QString DataFolder() override { return {}; }
    void KeepAwake(bool) override {}
    void MediaState(const QString&, bool) override {}
    void Topmost(QWidget*, bool) override {}
    // Answers true, as a desktop that opened the address would, so the page follows its success
    // path. The address is kept as text for the test to compare.
    bool Open(const QUrl& url) override {
        opened << url.toString();
        return true;
    }
    bool Restart() override {
        ++restarts;
        return true;
    }
    // What the tests read back. init clears both before every test row, so the counts belong to
    // one test alone.
    QStringList opened;
    int restarts = 0;

private:
    Platform* m_previous = nullptr;
};

// The stored text of a configs row; a null array when there is none.
QByteArray Stored(const QString& key) {
    // Reads the table directly, past the Settings record, so a test sees what was really written.
    // A failed query also gives a null array; tests use isNull to show that a control has not
    // stored anything yet.
    QSqlQuery q;
    q.prepare("SELECT val FROM configs WHERE key=?");
    q.addBindValue(key);
    return q.exec() && q.next() ? q.value(0).toByteArray() : QByteArray();
}

// Tests call Load on the shared record after storing and before they build a page, so that the
// page starts from these values.
void Store(const QString& key, const QByteArray& val) {
    Settings::instance()->Write(key, val);
}

// The global centre of w, checked to be where the pointer would find it.
// Check boxes and radio buttons take clicks on their indicator and text only,
// which sit at their start; other widgets at their centre.
QPoint ClickPoint(QWidget* w) {
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        // A box stretched by the layout takes no click in its empty part. With a width of 330 and
        // a hint of 120 the point is at x = 60, and in a right-to-left layout at 330 - 60 = 270.
        const int x = qMin(w->width(), w->sizeHint().width()) / 2;
        return QPoint(w->isLeftToRight() ? x : w->width() - x, w->height() / 2);
    }
    return w->rect().center();
}

// A widget that is hidden or covered gives a warning but the point is still returned. The click
// then misses and the test fails at its next check, with the covering widget named in the output.
QPoint VisibleCentre(QWidget* w) {
    const QPoint global = w->mapToGlobal(ClickPoint(w));
    QWidget* hit = QApplication::widgetAt(global);
    if (!(w->width() > 0 && w->height() > 0 && w->isVisible())) qWarning() << w << "has no visible size";
    if (!(hit == w || w->isAncestorOf(hit))) qWarning() << w << "is covered by" << hit;
    return global;
}

// The same test as in VisibleCentre, as a plain answer without warnings, so that it can be polled
// and put into a QVERIFY. A child of w under the pointer counts as w.
bool Hits(QWidget* w) {
    const QPoint global = w->mapToGlobal(ClickPoint(w));
    QWidget* hit = QApplication::widgetAt(global);
    return w->isVisible() && w->width() > 0 && w->height() > 0 && (hit == w || w->isAncestorOf(hit));
}

// A left click at w's centre, delivered through its top-level window.
void Click(QWidget* w) {
    // A tool tip left by the pointer's last place may lie over the target.
    QToolTip::hideText();
    // The page may still be settling after a scroll.
    (void)QTest::qWaitFor([w] { return Hits(w); }, 1000);
    // The click goes to the window and not to the widget, so Qt itself finds the target. A control
    // covered by another then does not get the click, which sending it to the widget directly
    // would hide.
    QWidget* top = w->window();
    const QPoint global = VisibleCentre(w);
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, top->mapFromGlobal(global));
}

// Opens the drop-down with a click and clicks the item with the text in its list.
bool Choose(QComboBox* combo, const QString& text) {
    // Returns false for an unknown text, a covered combo box, a list that does not open or close
    // within 2 seconds, or a wrong final choice. Callers wrap it in QVERIFY.
    const int index = combo->findText(text);
    if (index < 0 || !Hits(combo)) return false;
    Click(combo);
    QAbstractItemView* view = combo->view();
    if (!QTest::qWaitFor([&] { return view->isVisible(); }, 2000)) return false;
    const QModelIndex item = view->model()->index(index, combo->modelColumn());
    // The item has to be scrolled into view before its rectangle is read, since visualRect of a
    // row outside the view lies outside the viewport. The short wait lets the scroll take effect.
    view->scrollTo(item, QAbstractItemView::PositionAtCenter);
    QTest::qWait(20);
    // The drop-down list is a window of its own, so the click needs that window's handle and
    // coordinates, not those of the page.
    QWidget* popup = view->window();
    const QPoint global = view->viewport()->mapToGlobal(view->visualRect(item).center());
    QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, Qt::NoModifier, popup->mapFromGlobal(global));
    const bool closed = QTest::qWaitFor([&] { return !view->isVisible(); }, 2000);
    if (combo->currentText() != text)
        qWarning() << "chose" << combo->currentText() << "for" << text << "popup" << popup->geometry()
                   << "item" << global << QApplication::widgetAt(global);
    return closed && combo->currentText() == text;
}

// Scrolls the page so that w is in view (the page is taller than the panel).
void Reveal(SettingsPage* page, QWidget* w) {
    // Needed before clicking controls further down: outside the visible area widgetAt does not
    // find them and Hits is false. The margins, 10 across and 40 down, keep the control off the
    // edge.
    page->scrollArea()->ensureWidgetVisible(w, 10, 40);
    QTest::qWait(10);
}

// A sound output that takes everything at once and keeps what it was given:
// the device, the format and the loudest sample written (0..1).
struct SinkRecord {
    // One record serves one play: the peak and the byte count go on from their former values, so
    // reusing a record would mix two plays.
    QAudioDeviceInfo device;
    QAudioFormat format;
    // Atomic so that a thread that writes sound and one that looks at the numbers do not race. The
    // device and the format are plain members and are read after the play has ended.
    std::atomic<double> peak{0};
    std::atomic<qint64> bytes{0};
};

class RecordingSink : public AudioSink {
public:
    // The record belongs to the caller and has to outlive the sink. Play ensures this by taking it
    // as a reference from the test.
    explicit RecordingSink(SinkRecord* record) : m_record(record) {}
    bool Start(const QAudioDeviceInfo& device, const QAudioFormat& format, int bufferBytes) override {
        m_record->device = device;
        m_record->format = format;
        m_buffer = bufferBytes;
        return true;
    }
    int BufferSize() const override { return m_buffer; }
    // At least 1, even for a buffer below 5 bytes, so that no period of zero is reported.
    int PeriodSize() const override { return qMax(1, m_buffer / 5); }
    // The buffer always counts as empty, so the player is not held back by the sink and a clip can
    // play faster than its own length.
    int BytesFree() override { return m_buffer; }
    int Error() const override { return 0; }
    qint64 Write(const char* data, qint64 n) override {
        const QAudioFormat& f = m_record->format;
        double peak = m_record->peak;
        // Bytes per sample. An invalid format gives 0, and the loop condition then stops it from
        // running forever. The channels are scanned together as one row of samples; a cut sample
        // at the end is left out of the peak but counted in bytes.
        const int step = f.sampleSize() / 8;
        for (qint64 i = 0; step > 0 && i + step <= n; i += step) {
            double v = 0;
            // Each format is brought to the range -1 to 1 so that peaks can be compared: 16384 in
            // 16 bits gives 0.5. Unsigned 8-bit sound is centred on 128, so 128 is silence and 0
            // is -1.
            if (f.sampleType() == QAudioFormat::Float)
                v = *reinterpret_cast<const float*>(data + i);
            else if (f.sampleSize() == 32)
                v = *reinterpret_cast<const qint32*>(data + i) / 2147483648.0;
            else if (f.sampleSize() == 16)
                v = *reinterpret_cast<const qint16*>(data + i) / 32768.0;
            else
                v = (quint8(data[i]) - 128) / 128.0;
            peak = std::max(peak, std::fabs(v));
        }
        m_record->peak = peak;
        m_record->bytes += n;
        return n;
    }

private:
    SinkRecord* m_record;
    int m_buffer = 0;
};

// What one play showed: the sound output's set-up, the first media second
// reported, and the pictures.
struct PlayRecord {
    // The starting values mark what did not happen: firstSecond and pixelFormat stay -1 when no
    // second and no picture came. An error of -1 in the list means that the play did not end in
    // time.
    bool started = false;
    int firstSecond = -1;
    QList<int> errors;
    int frames = 0;
    int pixelFormat = -1;
    QSize frameSize;
    int colours = 0; // distinct pixels of the last picture
};

// Polls with the event loop running, so a dialog opened by a queued call is found as well. When
// none appears the full 2 seconds pass and the result is null, so callers check it before use.
MessageDialog* OpenDialog(QWidget* top) {
    MessageDialog* dialog = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (MessageDialog* d : top->findChildren<MessageDialog*>())
                if (d->isVisible()) dialog = d;
            return dialog != nullptr;
        },
        2000);
    return dialog;
}

// Looks for the caption as shown, so it depends on the English translation installed in RunTests.
// The result is null when no button has that text.
QPushButton* DialogButton(MessageDialog* dialog, const QString& caption) {
    for (QPushButton* b : dialog->buttons()->findChildren<QPushButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}
} // namespace

// QTest runs the slots in the order declared, so resetAsksFirst has to remain last: init needs the
// database for every test. Around each row, init restores the defaults and cleanup removes the
// window. A test usually stores values, builds a page with Page, works its controls and then
// checks the table, the record, or what Play observed.
class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void pageShowsStoredValues();
    void controlsWriteKeys_data();
    void controlsWriteKeys();
    void nightWindow_data();
    void nightWindow();
    void vanishedDeviceKeepsKey();
    void bufferWrittenOnRelease();
    void helpOpensSettingsPage();
    void languageChangeOffersRestart_data();
    void languageChangeOffersRestart();
    void settingReachesMedia_data();
    void settingReachesMedia();
    void resetAsksFirst();

private:
    // A size of 0 means that the clip could not be made; initTestCase and settingReachesMedia go
    // by it.
    struct Clip {
        QByteArray id;
        qint64 size = 0;
    };
    // Packs an ffmpeg-made clip into the course folder under the item's name.
    Clip MakeClip(const QString& idHex, bool low, const QStringList& ffmpegArgs);
    CourseRow Item(const Clip& clip, qint64 lowSize = 0) const;
    // Plays the item through a fresh Decoder (the GUI thread's Play, which
    // reads the resume point) to its end; the sink's record is filled.
    PlayRecord Play(const CourseRow& item, SinkRecord& sink);

    // Builds the page in a panel-sized window, as the side panel shows it.
    SettingsPage* Page();

    // Members are destroyed in reverse order, and the order matters: the window with its page goes
    // before the platform and the settings it uses, and the folder with the database goes last.
    QTemporaryDir m_dir;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<RecordingPlatform> m_platform;
    std::unique_ptr<QWidget> m_host;
    QTemporaryDir m_course;
    Clip m_tone, m_grid, m_long, m_low;
};

// Makes a temporary mp4, packs it and removes the mp4. Failures along the way are not returned:
// with no packed file, QFileInfo reports 0 and the clip's size says so. low chooses the file name
// that the low complexity version has in the course folder.
TestSettings::Clip TestSettings::MakeClip(const QString& idHex, bool low, const QStringList& ffmpegArgs) {
    Clip c;
    c.id = QByteArray::fromHex(idHex.toLatin1());
    const QString mp4 = m_course.filePath(idHex + ".mp4");
    const QString velo = CourseModel::MediaPath(m_course.path(), c.id, low);
    QProcess ff;
    ff.start("ffmpeg", QStringList{"-v", "error", "-y"} + ffmpegArgs + QStringList{mp4});
    ff.waitForFinished(120000);
    if (ff.exitCode() != 0) qWarning() << ff.readAllStandardError();
    QProcess::execute(VELO_EXE, {"pack", mp4, velo});
    QFile::remove(mp4);
    c.size = QFileInfo(velo).size();
    return c;
}

// Builds a course item that points at the local folder. size[0] is for the normal file and size[1]
// for the low one, where 0 stands for no low version.
CourseRow TestSettings::Item(const Clip& clip, qint64 lowSize) const {
    CourseRow r;
    r.id = clip.id;
    r.size[0] = clip.size;
    r.size[1] = lowSize;
    r.cdn[0] = r.cdn[1] = 1;
    r.folder = m_course.path();
    return r;
}

PlayRecord TestSettings::Play(const CourseRow& item, SinkRecord& sink) {
    PlayRecord rec;
    Decoder decoder;
    // Set before Play so that the decoder's player takes the recording sink and not a real sound
    // device. The tests can thus run on a machine without sound output.
    decoder.player()->SetSinkFactory([&sink] { return std::make_unique<RecordingSink>(&sink); });
    // Four times the pictures' size: scaling makes new shades unless it
    // picks the nearest pixel.
    decoder.Resize(256, 192);
    bool ended = false;
    connect(&decoder, &Decoder::Started, this, [&] { rec.started = true; });
    // The signal carries the media second, or -2 at the end of the play. Just the first second of
    // 0 or more is kept, which shows where the play began.
    connect(&decoder, &Decoder::Playing, this, [&](int second) {
        if (second == -2) ended = true;
        if (second >= 0 && rec.firstSecond < 0) rec.firstSecond = second;
    });
    // An error ends the wait as well, so a play that cannot start fails at once and not after 30
    // seconds.
    connect(&decoder, &Decoder::Error, this, [&](int code) {
        rec.errors << code;
        ended = true;
    });
    FrameConverter converter;
    // The receiver owns the frame and has to free it, as the last line of the handler does. An
    // early return added here would leak every picture.
    connect(&decoder, &Decoder::Paint, this, [&](AVFrame* frame) {
        ++rec.frames;
        rec.pixelFormat = frame->format;
        rec.frameSize = QSize(frame->width, frame->height);
        QSet<quint32> colours;
        // Pictures that are not queued as planar are not converted, and the count stays 0 for
        // them. The number is overwritten with each picture, so the last one decides.
        if (decoder.QueuesPlanar()) {
            // Counted as the CPU surface shows the picture: converted to RGB32.
            QImage shown(frame->width, frame->height, QImage::Format_RGB32);
            if (converter.Convert(frame, shown.bits(), int(shown.bytesPerLine())))
                for (int y = 0; y < shown.height(); ++y) {
                    const auto* line = reinterpret_cast<const quint32*>(shown.constScanLine(y));
                    for (int x = 0; x < shown.width(); ++x)
                        colours.insert(line[x]);
                }
        }
        rec.colours = colours.size();
        av_frame_free(&frame);
    });
    // Everything is connected before this call, so the first signals are not missed.
    decoder.Play(item);
    // The limit is below the 45 seconds of the long clip, so that clip has to play faster than
    // real time; RecordingSink allows it by taking sound at once. A play that does not end is
    // recorded as error -1, which fails the caller's check.
    if (!QTest::qWaitFor([&] { return ended; }, 30000)) rec.errors << -1; // never ended
    // Stopping comes before the posted events are sent, so that pictures still queued reach the
    // handler above, which frees them while its captured variables still exist.
    decoder.Stop(true);
    QCoreApplication::sendPostedEvents(); // the last pictures
    QTest::qWait(10);
    return rec;
}

void TestSettings::initTestCase() {
    // The database has to be open before the Settings object is made and loaded, and it lies in
    // the temporary folder, apart from a user's own data.
    QVERIFY(Database::Open(m_dir.filePath("data")));
    m_settings = std::make_unique<Settings>();
    Settings::setInstance(m_settings.get());
    m_platform = std::make_unique<RecordingPlatform>();
    qApp->setStyleSheet(StyleSheet::Build());
    // The help test's expected address is built from this host and language, so a change here has
    // to be made there too.
    siteBase = MakeSiteBase("www.tarsilo.test", "English");

    const QStringList aac{"-c:a", "aac", "-b:a", "96k"};
    // A plain 2-second stereo tone: two channels so that the mono row has something to reduce, and
    // 48,000 Hz so that the row for 22050 sees a real change.
    m_tone = MakeClip(
        "b00000000000000000000001", false,
        QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=2:sample_rate=48000", "-ac", "2"} +
            aac);
    // A lossless black picture with a white grid: scaling it makes grey
    // shades at every edge unless the scaler picks the nearest pixel.
    m_grid = MakeClip("b00000000000000000000002", false,
                      QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=2:sample_rate=48000",
                                  "-f", "lavfi", "-i", "color=c=black:s=64x48:r=25:d=2", "-vf",
                                  "drawgrid=w=8:h=8:t=2:c=white"} +
                          aac + QStringList{"-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p"});
    // Long enough that a resume point at 10 s leaves more than 30 s to play.
    m_long = MakeClip("b00000000000000000000003", false,
                      QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=45:sample_rate=16000",
                                  "-ac", "1", "-c:a", "aac", "-b:a", "24k"});
    // Packed under the low complexity name alone, so the normal file for this id does not exist on
    // disk.
    m_low =
        MakeClip("b00000000000000000000004", true,
                 QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=1:sample_rate=48000"} + aac);
    // One broken clip marks the first as broken too, so settingReachesMedia needs a single check
    // to skip its rows. The other tests do not use the clips and still run.
    if (m_tone.size == 0 || m_grid.size == 0 || m_long.size == 0 || m_low.size == 0) m_tone.size = 0;
}

// control names what is clicked and choice the item for a drop-down. Rows with an empty control
// click nothing and show the default's effect, against which the changed rows stand: "many shades"
// against "few shades", "resume 10" against "resume 0". check selects the branch at the end of the
// test.
void TestSettings::settingReachesMedia_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("check");

    QTest::newRow("sample type Float") << "asample"
                                       << "Float"
                                       << "tone"
                                       << "float";
    QTest::newRow("sample type Int32") << "asample"
                                       << "Int32"
                                       << "tone"
                                       << "int32";
    QTest::newRow("sample type UInt8") << "asample"
                                       << "UInt8"
                                       << "tone"
                                       << "uint8";
    QTest::newRow("sample rate 22050") << "arate"
                                       << "22050"
                                       << "tone"
                                       << "rate 22050";
    QTest::newRow("mono") << "amono"
                          << ""
                          << "tone"
                          << "mono";
    QTest::newRow("device") << "adevice"
                            << ""
                            << "tone"
                            << "device";
    QTest::newRow("amplify") << "aamp"
                             << ""
                             << "tone"
                             << "twice as loud";
    QTest::newRow("quality High (stored)") << ""
                                           << ""
                                           << "grid"
                                           << "many shades";
    QTest::newRow("quality Low") << "quality3"
                                 << ""
                                 << "grid"
                                 << "few shades";
    QTest::newRow("GPU") << "vgpu"
                         << ""
                         << "grid"
                         << "decoder pictures";
    QTest::newRow("low complexity file") << "vlow"
                                         << ""
                                         << "low"
                                         << "plays";
    QTest::newRow("continue playback on (stored)") << ""
                                                   << ""
                                                   << "long"
                                                   << "resume 10";
    QTest::newRow("continue playback off") << "pcont"
                                           << ""
                                           << "long"
                                           << "resume 0";
}

void TestSettings::settingReachesMedia() {
    QFETCH(QString, control);
    QFETCH(QString, choice);
    QFETCH(QString, clip);
    QFETCH(QString, check);
    if (m_tone.size == 0) QSKIP("the test clips could not be made");
    const CourseRow item = clip == "tone"   ? Item(m_tone)
                           : clip == "grid" ? Item(m_grid)
                           : clip == "long" ? Item(m_long)
                                            // The normal file is not on disk, the low one is.
                                            : Item(Clip{m_low.id, m_low.size * 2}, m_low.size);

    // The comparison play runs before the page is built and amplify is clicked, while the defaults
    // from init still hold. Both plays use the same clip, so the ratio of the peaks is the gain.
    double before = 0;
    if (check == "twice as loud") {
        SinkRecord plain;
        QVERIFY(Play(item, plain).started);
        before = plain.peak;
    }
    QString deviceName;
    // The first entry of the list is the default output, so it is left out, and so is the device
    // the system would use by default: choosing that one would look the same as a setting with no
    // effect. The name depends on the machine, so it cannot stand in the data rows.
    if (control == "adevice") {
        const QString system = QAudioDeviceInfo::defaultOutputDevice().deviceName();
        for (const QString& name : SettingsPage::OutputDevices().mid(1))
            if (name != system && deviceName.isEmpty()) deviceName = name;
        if (deviceName.isEmpty()) QSKIP("the system lists no second output device");
        choice = deviceName;
    }
    // A resume point at second 10 is stored for both long rows. Without it the "off" row would
    // start at 0 whatever the setting said.
    if (clip == "long") {
        QSqlQuery q;
        q.prepare("REPLACE INTO metas (id, key, num) VALUES (?, 0, 10)");
        q.addBindValue(m_long.id);
        QVERIFY(q.exec());
    }

    SettingsPage* page = Page();
    // Check boxes and radio buttons are clicked, and drop-downs go through Choose. A control in
    // neither table, such as the empty one, leaves the page untouched.
    const QHash<QString, QWidget*> buttons{
        {"amono", page->mono()}, {"aamp", page->amplify()},       {"quality3", page->quality(3)},
        {"vgpu", page->gpu()},   {"vlow", page->lowComplexity()}, {"pcont", page->continuePlayback()}};
    const QHash<QString, QComboBox*> combos{
        {"asample", page->sampleType()}, {"arate", page->sampleRate()}, {"adevice", page->device()}};
    if (buttons.contains(control)) {
        Reveal(page, buttons[control]);
        QVERIFY(Hits(buttons[control]));
        Click(buttons[control]);
        // The play must not begin before the click has been stored. For the quality buttons the
        // key differs from the control's name. That the stored value is right is checked in
        // controlsWriteKeys.
        QTRY_VERIFY(!Stored(control == "quality3" ? "vquality" : control).isNull());
    } else if (combos.contains(control)) {
        Reveal(page, combos[control]);
        QVERIFY(Choose(combos[control], choice));
    }

    SinkRecord sink;
    // Play makes a new decoder, so what it does comes from the settings as they are now and not
    // from an earlier play.
    const PlayRecord rec = Play(item, sink);
    QVERIFY2(rec.started, qPrintable(QString("errors %1").arg(rec.errors.value(0))));
    QVERIFY(rec.errors.isEmpty());
    QVERIFY(sink.bytes > 0);
    const QAudioFormat f = sink.format;
    qInfo("%s: %d Hz, %d channels, %d bit, peak %.3f, %d pictures %dx%d with %d shades", qPrintable(check),
          f.sampleRate(), f.channelCount(), f.sampleSize(), double(sink.peak), rec.frames,
          rec.frameSize.width(), rec.frameSize.height(), rec.colours);
    if (check == "float") {
        QCOMPARE(f.sampleType(), QAudioFormat::Float);
        QCOMPARE(f.sampleSize(), 32);
    } else if (check == "int32") {
        QCOMPARE(f.sampleType(), QAudioFormat::SignedInt);
        QCOMPARE(f.sampleSize(), 32);
    } else if (check == "uint8") {
        QCOMPARE(f.sampleType(), QAudioFormat::UnSignedInt);
        QCOMPARE(f.sampleSize(), 8);
    } else if (check == "rate 22050") {
        QCOMPARE(f.sampleRate(), 22050);
    } else if (check == "mono") {
        QCOMPARE(f.channelCount(), 1);
    } else if (check == "device") {
        QCOMPARE(sink.device.deviceName(), deviceName);
    } else if (check == "twice as loud") {
        // The first check rules out a silent play, which would make the ratio meaningless. After
        // that a factor from 1.8 to 2.2 passes: 0.12 before and 0.25 after gives 2.08.
        QVERIFY(before > 0.05);
        QVERIFY2(std::fabs(sink.peak / before - 2.0) < 0.2, qPrintable(QString::number(sink.peak / before)));
    } else if (check == "many shades" || check == "few shades") {
        // Scaled on the CPU: planar at the area's size, for the CPU surface.
        QCOMPARE(rec.pixelFormat, int(AV_PIX_FMT_YUV420P));
        // 64x48 scaled by 4 in both directions, the area given to Resize in Play. The GPU row
        // expects the unscaled 64x48.
        QCOMPARE(rec.frameSize, QSize(256, 192));
        if (check == "many shades")
            QVERIFY(rec.colours >= 20);
        else
            QVERIFY(rec.colours <= 4); // only the grid's own black and white
    } else if (check == "decoder pictures") {
        // No scaler: the decoder's own planar pictures at their own size.
        QCOMPARE(rec.pixelFormat, int(AV_PIX_FMT_YUV420P));
        QCOMPARE(rec.frameSize, QSize(64, 48));
    } else if (check == "resume 10") {
        // The audio seek lands on the packet at the point or just before it.
        QVERIFY2(rec.firstSecond == 9 || rec.firstSecond == 10, qPrintable(QString::number(rec.firstSecond)));
    } else if (check == "resume 0") {
        QCOMPARE(rec.firstSecond, 0);
    }
}

// Returns to the defaults: the stored rows go except for ver, then Load reads the emptied table
// into the shared record. Without Load the record would keep the former test's values. The resume
// points go too, so a play starts at 0 unless a test stores one.
void TestSettings::init() {
    QSqlQuery q;
    QVERIFY(q.exec("DELETE FROM configs WHERE key <> 'ver'"));
    QVERIFY(q.exec("DELETE FROM metas"));
    m_settings->Load();
    // Set after Load, which would otherwise overwrite them. Button captions and the click points
    // in ClickPoint depend on a left-to-right English page.
    m_settings->SetLanguage("English");
    m_settings->ltr = true;
    m_platform->opened.clear();
    m_platform->restarts = 0;
}

void TestSettings::cleanup() {
    // Runs after a failed test as well, so a page or dialog left open does not cover the next one
    // or react to the next init.
    m_host.reset();
}

// The window stays owned by m_host, so the returned pointer is good until cleanup or the next
// call. The page is built from the settings record as it is at this moment: store and load before
// calling.
SettingsPage* TestSettings::Page() {
    m_host = std::make_unique<QWidget>();
    m_host->setObjectName("side");
    auto* layout = new QVBoxLayout(m_host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // Without the download queue: what it is handed shows in Window.
    auto* page = new SettingsPage(nullptr, m_host.get());
    layout->addWidget(page);
    page->show();
    // Shorter than the page, so controls further down need Reveal before a click.
    m_host->resize(350, 560);
    m_host->move(20, 20);
    m_host->show();
    if (!QTest::qWaitForWindowExposed(m_host.get())) qWarning("the page's window was not exposed");
    return page;
}

// Values other than the defaults are stored, so a control that ignored its key would show. Till 24
// lies after From 22, so the night window rules leave the pair as it is.
void TestSettings::pageShowsStoredValues() {
    Store("pcont", "0");
    Store("ppause", "1");
    Store("pcache", "7");
    Store("vgpu", "1");
    Store("vquality", "2");
    Store("asample", "Int32");
    Store("arate", "22050");
    Store("amono", "1");
    Store("dlfrom", "22");
    Store("dltill", "24");
    m_settings->Load();
    SettingsPage* page = Page();
    QCOMPARE(page->language()->currentText(), QString("English"));
    QCOMPARE(page->language()->count(), SettingsPage::Languages().size());
    QVERIFY(!page->continuePlayback()->isChecked());
    QVERIFY(page->pauseOnFocus()->isChecked());
    QCOMPARE(page->buffer()->value(), 7);
    QCOMPARE(page->bufferLabel()->text(), QString("Buffer 7MB"));
    QVERIFY(page->gpu()->isChecked());
    // Quality 1 is checked as well because the buttons exclude each other: the stored choice has
    // to replace the default one.
    QVERIFY(page->quality(2)->isChecked() && !page->quality(1)->isChecked());
    QCOMPARE(page->sampleType()->currentText(), QString("Int32"));
    QCOMPARE(page->sampleRate()->currentText(), QString("22050"));
    QVERIFY(page->mono()->isChecked() && !page->amplify()->isChecked());
    QCOMPARE(page->from()->currentText(), QString("22"));
    QCOMPARE(page->till()->currentText(), QString("24"));
    QCOMPARE(page->device()->itemText(0), QString("Default Output Device"));
    QVERIFY(!SettingsPage::OutputDevices().contains("default"));

    // Texts of the page and its order: sections first in each group, the
    // reset button last before the spacer.
    QStringList sections;
    // The headings are found by object name, and their order in the list follows the order in
    // which the page creates them.
    for (QLabel* l : page->findChildren<QLabel*>("sect"))
        sections << l->text();
    QCOMPARE(sections, QStringList({"General Settings", "Night Download", "Network Settings",
                                    "Video Settings", "Audio Settings"}));
    QCOMPARE(page->title()->text(), QString("Settings"));
    QCOMPARE(page->helpButton()->toolTip(), QString("Settings Help"));
    QCOMPARE(page->resetButton()->text(), QString("Reset Application Database"));
    QCOMPARE(page->resetButton()->objectName(), QString("reset"));
    QVERIFY(page->from()->geometry().top() < page->till()->geometry().top());
    QVERIFY(page->till()->geometry().top() < page->buffer()->geometry().top());
    QVERIFY(page->amplify()->geometry().top() < page->resetButton()->geometry().top());
}

// The stored value of a row differs from the default, so that the click really changes something.
// control and key are the same except for the quality buttons, which share the vquality key with
// their number as the value.
void TestSettings::controlsWriteKeys_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("choice"); // item text for drop-downs
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("continue playback off") << "pcont"
                                           << ""
                                           << "pcont" << QByteArray("0");
    QTest::newRow("pause on focus on") << "ppause"
                                       << ""
                                       << "ppause" << QByteArray("1");
    QTest::newRow("low complexity on") << "vlow"
                                       << ""
                                       << "vlow" << QByteArray("1");
    QTest::newRow("GPU on") << "vgpu"
                            << ""
                            << "vgpu" << QByteArray("1");
    QTest::newRow("quality Medium") << "quality2"
                                    << ""
                                    << "vquality" << QByteArray("2");
    QTest::newRow("quality Low") << "quality3"
                                 << ""
                                 << "vquality" << QByteArray("3");
    QTest::newRow("mono on") << "amono"
                             << ""
                             << "amono" << QByteArray("1");
    QTest::newRow("amplify on") << "aamp"
                                << ""
                                << "aamp" << QByteArray("1");
    QTest::newRow("sample type Float") << "asample"
                                       << "Float"
                                       << "asample" << QByteArray("Float");
    QTest::newRow("sample type UInt8") << "asample"
                                       << "UInt8"
                                       << "asample" << QByteArray("UInt8");
    QTest::newRow("sample rate 44100") << "arate"
                                       << "44100"
                                       << "arate" << QByteArray("44100");
    QTest::newRow("sample rate 8000") << "arate"
                                      << "8000"
                                      << "arate" << QByteArray("8000");
    QTest::newRow("From 3") << "dlfrom"
                            << "3"
                            << "dlfrom" << QByteArray("3");
    QTest::newRow("language Farsi") << "plang"
                                    << "Farsi"
                                    << "plang" << QByteArray("Farsi");
    // The device list depends on the machine. The row is added just when there is an entry beyond
    // the default output at index 0.
    const QStringList devices = SettingsPage::OutputDevices();
    if (devices.size() > 1)
        QTest::newRow("device") << "adevice" << devices.at(1) << "adevice" << devices.at(1).toUtf8();
}

void TestSettings::controlsWriteKeys() {
    QFETCH(QString, control);
    QFETCH(QString, choice);
    QFETCH(QString, key);
    QFETCH(QByteArray, stored);
    SettingsPage* page = Page();
    const QHash<QString, QWidget*> buttons{{"pcont", page->continuePlayback()},
                                           {"ppause", page->pauseOnFocus()},
                                           {"vlow", page->lowComplexity()},
                                           {"vgpu", page->gpu()},
                                           {"quality2", page->quality(2)},
                                           {"quality3", page->quality(3)},
                                           {"amono", page->mono()},
                                           {"aamp", page->amplify()}};
    const QHash<QString, QComboBox*> combos{{"asample", page->sampleType()},
                                            {"arate", page->sampleRate()},
                                            {"dlfrom", page->from()},
                                            {"plang", page->language()},
                                            {"adevice", page->device()}};
    // No row for the key may exist yet, so what is found afterwards was written by the control.
    // plang is exempt because init sets the language.
    if (key != "plang") QVERIFY(Stored(key).isNull());
    if (buttons.contains(control)) {
        Reveal(page, buttons[control]);
        QVERIFY(Hits(buttons[control]));
        Click(buttons[control]);
    } else {
        Reveal(page, combos[control]);
        QVERIFY2(Choose(combos[control], choice), qPrintable(choice));
    }
    QTRY_COMPARE(Stored(key), stored);

    // The shared record holds the same value a fresh load reads: the readers
    // (decoder, byte source, window) read the record.
    Settings fresh;
    // Lists the settings side by side so that a click that changed a second one by mistake shows
    // as well. Mono and amplify are compared as on or off, not by their number. A new setting with
    // a control should be added here.
    const auto fields = [](const Settings& s) {
        return QVariantList{s.plang, s.pcont,    s.ppause,  s.pcache, s.dlfrom,  s.dltill,     s.vlow,
                            s.vgpu,  s.vquality, s.adevice, s.arate,  s.asample, s.amono != 0, s.aamp != 0};
    };
    QCOMPARE(fields(*m_settings), fields(fresh));
    // A language change asks about restarting; close the question.
    if (MessageDialog* d = OpenDialog(m_host.get())) d->close();
}

// From is the starting hour, -1 for off, and Till runs from From + 1 to 24. From 22 with a stored
// Till of 6 therefore moves Till to 23, the first hour left, while From 5 leaves 24 alone. Off
// reports the window (-1, 0) but keeps the stored Till. An empty tillItems means that the list is
// not compared.
void TestSettings::nightWindow_data() {
    QTest::addColumn<int>("storedFrom");
    QTest::addColumn<int>("storedTill");
    QTest::addColumn<QString>("choose"); // From choice, empty for none
    QTest::addColumn<QString>("shownTill");
    QTest::addColumn<QStringList>("tillItems");
    QTest::addColumn<bool>("tillEnabled");
    QTest::addColumn<int>("dltill");
    QTest::addColumn<QPoint>("initial"); // SetWindow while the page is built
    QTest::addColumn<QPoint>("window");  // the last SetWindow

    const QStringList off{"Off"};
    QTest::newRow("off at start") << -1 << 0 << ""
                                  << "Off" << off << false << 0 << QPoint(-1, 0) << QPoint(-1, 0);
    QTest::newRow("stored 1 to 5 at start")
        << 1 << 5 << ""
        << "5" << QStringList{"2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12", "13",
                              "14", "15", "16", "17", "18", "19", "20", "21", "22", "23", "24"}
        << true << 5 << QPoint(1, 5) << QPoint(1, 5);
    QTest::newRow("From 22 over Till 6")
        << -1 << 6 << "22"
        << "23" << QStringList{"23", "24"} << true << 23 << QPoint(-1, 0) << QPoint(22, 23);
    QTest::newRow("From 5 keeps Till 24")
        << -1 << 24 << "5"
        << "24" << QStringList() << true << 24 << QPoint(-1, 0) << QPoint(5, 24);
    QTest::newRow("Off keeps Till") << 20 << 22 << "Off"
                                    << "22" << QStringList{"21", "22", "23", "24"} << false << 22
                                    << QPoint(20, 22) << QPoint(-1, 0);
    // A Till above 24 is brought down to 24 already at start, and the table is corrected with it:
    // dltill 30 becomes 24.
    QTest::newRow("stored Till past midnight")
        << 21 << 30 << ""
        << "24" << QStringList{"22", "23", "24"} << true << 24 << QPoint(21, 24) << QPoint(21, 24);
    // From 31 is no hour, so the window counts as off. The stored Till of 32 is left as it was and
    // not cut down to 24.
    QTest::newRow("hour no day has") << 31 << 32 << ""
                                     << "Off" << off << false << 32 << QPoint(-1, 0) << QPoint(-1, 0);
}

void TestSettings::nightWindow() {
    QFETCH(int, storedFrom);
    QFETCH(int, storedTill);
    QFETCH(QString, choose);
    QFETCH(QString, shownTill);
    QFETCH(QStringList, tillItems);
    QFETCH(bool, tillEnabled);
    QFETCH(int, dltill);
    QFETCH(QPoint, initial);
    QFETCH(QPoint, window);
    Store("dlfrom", QByteArray::number(storedFrom));
    Store("dltill", QByteArray::number(storedTill));
    m_settings->Load();
    // What the window hands the queue at start, before any page is made.
    const QPair<int, int> stored = SettingsPage::StoredWindow();
    QCOMPARE(QPoint(stored.first, stored.second), initial);

    SettingsPage* page = Page();
    // Building the page applied the stored window: From as remembered, Till
    // as shown.
    const auto applied = [page] {
        const int from = page->lastFrom();
        return QPoint(from, from < 0 ? 0 : page->till()->currentText().toInt());
    };
    QCOMPARE(applied(), initial);
    // The spy is made after the page, so signals sent while it was being built do not count and
    // one choice has to give exactly one signal.
    QSignalSpy spy(page, &SettingsPage::Window);
    if (!choose.isEmpty()) {
        Reveal(page, page->from());
        QVERIFY(Choose(page->from(), choose));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(QPoint(spy.last().at(0).toInt(), spy.last().at(1).toInt()), window);
    }
    QCOMPARE(applied(), window);
    QCOMPARE(page->till()->currentText(), shownTill);
    QCOMPARE(page->till()->isEnabled(), tillEnabled);
    // Compared in full, since an hour at or before From must not be on offer.
    if (!tillItems.isEmpty()) {
        QStringList items;
        for (int i = 0; i < page->till()->count(); ++i)
            items << page->till()->itemText(i);
        QCOMPARE(items, tillItems);
    }
    QCOMPARE(m_settings->dltill, dltill);
    // Left out when From was off and nothing was chosen, where the page has no reason to write the
    // key.
    if (!choose.isEmpty() || storedFrom >= 0) QCOMPARE(Stored("dltill"), QByteArray::number(dltill));

    // Till chosen by the user goes to the queue with the From in effect.
    if (tillEnabled && page->till()->count() > 1) {
        QComboBox* till = page->till();
        // Picks an item other than the one shown, since choosing the same one again changes
        // nothing. For 1 to 5 the list starts at 2, so Till goes from 5 to 2; for 22 to 23 the
        // first item is current and the last, 24, is taken. Both keep Till after From.
        const QString last = till->itemText(till->currentIndex() == 0 ? till->count() - 1 : 0);
        spy.clear();
        Reveal(page, page->till());
        QVERIFY(Choose(page->till(), last));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.last().at(0).toInt(), window.x());
        QCOMPARE(spy.last().at(1).toInt(), last.toInt());
        QCOMPARE(Stored("dltill"), last.toUtf8());
    }
}

// The list falls back to the default entry for display, but neither the record nor the table may
// follow. Filling the drop-down must therefore not count as a choice by the user.
void TestSettings::vanishedDeviceKeepsKey() {
    Store("adevice", "Headphones That Left");
    m_settings->Load();
    SettingsPage* page = Page();
    QCOMPARE(page->device()->currentText(), QString("Default Output Device"));
    QCOMPARE(m_settings->adevice, QString("Headphones That Left"));
    QCOMPARE(Stored("adevice"), QByteArray("Headphones That Left"));
    // Other changes leave it alone too.
    Reveal(page, page->mono());
    Click(page->mono());
    QTRY_COMPARE(Stored("amono"), QByteArray("1"));
    QCOMPARE(Stored("adevice"), QByteArray("Headphones That Left"));
}

void TestSettings::bufferWrittenOnRelease() {
    SettingsPage* page = Page();
    BarSlider* slider = page->buffer();
    Reveal(page, slider);
    QVERIFY(Hits(slider));
    QCOMPARE(page->bufferLabel()->text(), QString("Buffer 2MB"));
    QWidget* top = slider->window();
    QWindow* window = top->windowHandle();
    // Gives the point at a fraction of the slider's width in window coordinates, halfway down: for
    // a width of 300, 0.5 is x = 150. The layout must not move between the calls.
    const auto at = [&](double fraction) {
        return top->mapFromGlobal(
            slider->mapToGlobal(QPoint(int(slider->width() * fraction), slider->height() / 2)));
    };
    // Press near the start, drag to the middle: the label follows, nothing is stored.
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at(0.1));
    QTest::mouseMove(window, at(0.3));
    QTest::mouseMove(window, at(0.5));
    // The middle of the bar has to give a value near 50. The range allows for the handle's width
    // and for rounding, so the exact value is read back and used from here on.
    QTRY_VERIFY(slider->value() > 40 && slider->value() < 60);
    const int moved = slider->value();
    QCOMPARE(page->bufferLabel()->text(), QString("Buffer %1MB").arg(moved));
    // Still the default of 2 while the button is down. Writing during the drag would put a row
    // into the database for each step of the pointer.
    QCOMPARE(m_settings->pcache, 2);
    QVERIFY(Stored("pcache").isNull());
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at(0.5));
    QTRY_COMPARE(Stored("pcache"), QByteArray::number(moved));
    QCOMPARE(m_settings->pcache, moved);

    // The wheel has no release: what the label shows is stored at once.
    const QPoint centre = slider->rect().center();
    // One notch of a wheel is 120 units. sendEvent returns after the slider has handled it, so the
    // checks below need no waiting.
    QWheelEvent wheel(centre, slider->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
    QVERIFY(slider->value() != moved);
    QCOMPARE(page->bufferLabel()->text(), QString("Buffer %1MB").arg(slider->value()));
    QCOMPARE(Stored("pcache"), QByteArray::number(slider->value()));
}

void TestSettings::helpOpensSettingsPage() {
    SettingsPage* page = Page();
    QVERIFY(Hits(page->helpButton()));
    // RecordingPlatform takes the call, so no browser opens. The language shows in the address as
    // its short form.
    Click(page->helpButton());
    QTRY_COMPARE(m_platform->opened, QStringList{"https://www.tarsilo.test/en/player/help/setting"});
}

void TestSettings::languageChangeOffersRestart_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("restarts");
    QTest::newRow("Later") << "Later" << 0;
    QTest::newRow("Restart") << "Restart" << 1;
}

void TestSettings::languageChangeOffersRestart() {
    QFETCH(QString, button);
    QFETCH(int, restarts);
    SettingsPage* page = Page();
    QVERIFY(Choose(page->language(), "Farsi"));
    // The choice is stored before the question is answered, so either button leaves the new
    // language in place and decides the restart alone.
    QCOMPARE(Stored("plang"), QByteArray("Farsi"));
    MessageDialog* dialog = OpenDialog(m_host.get());
    QVERIFY(dialog);
    QCOMPARE(qobject_cast<QLabel*>(dialog->body())->text(), QString("<div>The language changes when the program starts again. Restart it now?</div>"));
    QPushButton* b = DialogButton(dialog, button);
    QVERIFY(b);
    // The button not under test has to be there as well, so both ways out are offered in each row.
    QVERIFY(DialogButton(dialog, button == "Later" ? "Restart" : "Later"));
    QVERIFY(Hits(b));
    const QPointer<MessageDialog> alive(dialog); // a button closes the dialog and deletes it
    Click(b);
    // The pointer clears itself when the dialog is deleted, so both outcomes count: already gone,
    // or hidden and waiting for deletion.
    QTRY_VERIFY(!alive || !alive->isVisible());
    QCOMPARE(m_platform->restarts, restarts);
    QCOMPARE(m_settings->plang, QString("Farsi")); // stored whichever way
}

// Last: the reset deletes the database file.
void TestSettings::resetAsksFirst() {
    SettingsPage* page = Page();
    Reveal(page, page->resetButton());
    Click(page->resetButton());
    MessageDialog* dialog = OpenDialog(m_host.get());
    QVERIFY(dialog);
    QVERIFY(qobject_cast<QLabel*>(dialog->body())
                ->text()
                .contains("Resetting the program deletes all registered courses"));
    const QPointer<MessageDialog> alive(dialog); // a button closes the dialog and deletes it
    // Cancel must leave no trace: no restart and the database file still in place. The second half
    // then shows that Reset DB does both.
    Click(DialogButton(dialog, "Cancel"));
    QTRY_VERIFY(!alive || !alive->isVisible());
    QCOMPARE(m_platform->restarts, 0);
    const QString file = Database::Folder() + "/vl5.db";
    QVERIFY(QFile::exists(file));

    // The page has stayed scrolled to the button, so it can be clicked again without Reveal. The
    // dialog pointer has to be fetched anew, since the first one is gone.
    Click(page->resetButton());
    dialog = OpenDialog(m_host.get());
    QVERIFY(dialog);
    QPushButton* reset = DialogButton(dialog, "Reset DB");
    QVERIFY(reset && Hits(reset));
    Click(reset);
    // The restart comes after the file has been removed, so once it is counted the file can be
    // checked without waiting.
    QTRY_COMPARE(m_platform->restarts, 1);
    QVERIFY(!QFile::exists(file));
}

static int RunTests(int argc, char** argv) {
    QApplication app(argc, argv);
    // Sends the standard folders to Qt's test locations, so a path taken from them does not lead
    // to a user's own data. It has to be set before anything asks for such a path.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName("Tarsilo");
    // English, as a user who chose it sees the page.
    QTranslator english;
    if (!Startup::LoadTranslation(english, "English")) qWarning("no English translation");
    // Installed before the test object and its pages are made, because widgets take their texts
    // when built. The translator is declared before the test and so outlives it.
    QCoreApplication::installTranslator(&english);
    TestSettings test;
    return QTest::qExec(&test, argc, argv);
}
// A main function of its own is needed because the test mode, the application name and the
// translator have to be in place before the tests start.
TARSILO_TEST_ENTRY(RunTests)
#include "tst_settings.moc"
