// examshots: shows the demo course's first exam in the exam overlay with the
// English (left to right) and the Farsi (right to left) interface, and saves:
//   exam-<Language>-start.png    before the start: name, badges, "Start Exam"
//   exam-<Language>-running.png  the questions, two options chosen
//   exam-<Language>-result.png   after "End Exam": the result and the retake countdown
//   dialog-<Language>.png        the restart question of the settings page
//   course-<Language>.png        the demo course's page (English names and
//                                descriptions) with the exam row selected
//
//   QT_QPA_PLATFORM=offscreen examshots OUT_DIR
#include "widgets/StyleSheet.h"
#include "widgets/MessageDialog.h"
#include "course/ExamOverlay.h"
#include "course/ExamRow.h"
#include "course/QuestionView.h"
#include "course/ContentRow.h"
#include "course/CoursePage.h"
#include "course/SidePanel.h"
#include "course/PanelHost.h"
#include "model/CourseModel.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>

#include <cstdio>
#include <memory>

namespace {

// The host handed to the exam row and the side panel so both can be built without the player's
// window. Requests to open, close, download or delete do nothing, and Icon returns a null pixmap
// whatever key is asked for. The font is made together with the object, so a ShotHost has to be
// created after the QApplication.
class ShotHost : public PanelHost {
public:
    QFont font = PanelHost::MakeLargeFont();
    void Course(const QByteArray&, const QByteArray&) override {}
    void CloseCourse(int, int, const QString&) override {}
    void OpenRow(ContentRow*) override {}
    void ShowIdle() override {}
    void AddDownload(MediaRow*, bool) override {}
    void DeleteMediaFiles(MediaRow*) override {}
    bool DbError(const QSqlError&) override { return false; }
    QFont LargeFont() const override { return font; }
    QPixmap Icon(const QString&) const override { return {}; }
};

// The demo course's "First check", with an option that holds a "<".
QJsonObject FirstCheck() {
    // Builds one question object. The "img" key is left out altogether when no picture is passed,
    // so only the second question below carries one.
    const auto q = [](const char* id, const char* desc, QJsonArray opts, const char* img = nullptr) {
        QJsonObject o{{"_id", id}, {"desc", desc}, {"opts", opts}};
        if (img) o["img"] = img;
        return o;
    };
    return QJsonObject{
        {"_id", "64d1e0a0c0ffee00000000e1"},
        {"type", "exm"},
        {"stat", 1},
        {"name", "First check"},
        {"desc", "<p>Pass it to open the second segment.</p>"},
        {"exam", QJsonObject{{"time", 3}, {"mark", 60}, {"wait", 2}, {"preq", 1}, {"online", 0}}},
        {"items", QJsonArray{q("64d1e0a0c0ffee0000000001", "<p>What moves in the welcome video?</p>",
                               {"A test pattern", "A cat", "Nothing", "A train"}),
                             q("64d1e0a0c0ffee0000000002", "<p>Which picture is this?</p>",
                               {"Colour bars", "A fractal", "A face", "A map"}, "question1.png"),
                             q("64d1e0a0c0ffee0000000003", "<p>Which is true when a = 1 and b = 2?</p>",
                               {"a < b", "a > b", "a = b", "b < a"}),
                             q("64d1e0a0c0ffee0000000004", "<p>این دوره چند بخش دارد؟</p>",
                               {"دو", "یک", "سه", "چهار"})}}};
}

// Runs the pending events once before grabbing, so a resize or text change made just before the
// call has been laid out. A failed write is only reported on stderr: the run goes on and the exit
// code stays 0.
void Save(QWidget* w, const QString& path) {
    QCoreApplication::processEvents();
    if (!w->grab().save(path))
        std::fprintf(stderr, "examshots: cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: examshots OUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    for (const char* path : {":/font/fn.ttf", ":/font/fb.ttf", ":/font/ft.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(path));
    app.setStyleSheet(StyleSheet::Build());

    // Test mode moves the standard locations away from the user's own, and the database lives in a
    // temporary folder that is removed when main returns, so a run leaves the player's data alone.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    if (!Database::Open(dir.path())) return 1;
    // The question's picture: colour bars.
    QImage bars(320, 120, QImage::Format_RGB32);
    {
        // The inner block ends the painter before the image is saved.
        QPainter p(&bars);
        const QColor colours[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
        // The image starts uninitialised, so the bars must cover every pixel. Integer division
        // puts the left edges at 0, 45, 91, 137, 182, 228 and 274; a width of 320 / 7 + 1 = 46
        // reaches at least the next edge each time, and the last bar ends exactly at 320.
        for (int i = 0; i < 7; ++i)
            p.fillRect(i * 320 / 7, 0, 320 / 7 + 1, 120, colours[i]);
    }
    // The name must match the "img" value in FirstCheck; the overlay is pointed at this folder by
    // SetFolder.
    bars.save(dir.filePath("question1.png"));
    Settings settings;
    Settings::setInstance(&settings);
    ShotHost win;
    // Listed once and used for both languages, with an empty user record. The exam is the only
    // entry, hence rows.at(0) below.
    const CourseListing list = CourseModel::List(QJsonArray{FirstCheck()}, QJsonObject());

    for (const QString& language : {QStringLiteral("English"), QStringLiteral("Farsi")}) {
        QTranslator translator;
        translator.load(QStringLiteral(":/qm/") + language + QStringLiteral(".qm"));
        QCoreApplication::installTranslator(&translator);
        // The direction comes from the translation itself. Without an entry for it, translate
        // returns the source text "direction", which is not "ltr", so the layout counts as right
        // to left.
        settings.ltr = QCoreApplication::translate("QObject", "direction") == QLatin1String("ltr");

        QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("DELETE FROM metas")); // no retake wait yet
        ExamRow exam(&win, list.rows.at(0), nullptr, nullptr);
        // Declared after the exam row it is given, so it is destroyed first and its row outlives
        // it.
        ExamOverlay overlay;
        overlay.SetFolder(dir.path());
        overlay.resize(640, 900);
        overlay.Show(&exam);
        Save(&overlay, out.filePath("exam-" + language + "-start.png"));
        overlay.Start();
        // Indexes count from 0: the first and third questions get their first option, the second
        // and fourth stay unanswered. The questions are reached only after Start.
        overlay.questions()[0]->buttons()->button(0)->setChecked(true);
        overlay.questions()[2]->buttons()->button(0)->setChecked(true);
        // A grab covers just the widget's current size, so the height is changed to suit each
        // state: 1400 for the questions, 500 for the result.
        overlay.resize(640, 1400);
        Save(&overlay, out.filePath("exam-" + language + "-running.png"));
        overlay.End();
        overlay.resize(640, 500);
        Save(&overlay, out.filePath("exam-" + language + "-result.png"));

        // Has no parent, so it is deleted by hand below. It needs no show() here, since grab also
        // renders a hidden widget. The texts are looked up in the "SettingsPage" context, and the
        // source strings must match the translation's keys exactly.
        auto* dialog = new MessageDialog;
        dialog->AddButton(QCoreApplication::translate("SettingsPage", "Later"));
        dialog->AddButton(QCoreApplication::translate("SettingsPage", "Restart"));
        dialog->SetText(QCoreApplication::translate("SettingsPage", "Language Change Restart."), true);
        Save(dialog, out.filePath("dialog-" + language + ".png"));
        delete dialog;

        SidePanel side(&win);
        side.resize(350, 420);
        side.show();
        side.OpenCourse(dir.path(), QJsonObject{{"name", "Tarsilo Demo Course"}},
                        QJsonArray{QJsonObject{{"_id", "64d1e0a0c0ffee00000000f1"},
                                               {"type", "vid"},
                                               {"stat", 1},
                                               {"name", "Welcome"},
                                               {"time", 120},
                                               {"cdn", QJsonArray{1, 0}},
                                               {"desc", "<p>Start here.</p>"}},
                                   QJsonObject{{"type", "seg"},
                                               {"stat", 1},
                                               {"name", "Getting started"},
                                               {"desc", "<p>Video, audio, reading and a first exam.</p>"}},
                                   FirstCheck()},
                        {});
        // The exam is the last entry of the array passed to OpenCourse, so the last row is the
        // exam row; adding an entry after it would select something else.
        side.coursePage()->rows().last()->SetSelected(true);
        Save(&side, out.filePath("course-" + language + ".png"));
        // Leaves no translator installed, so the next pass looks its texts up in its own language
        // only.
        QCoreApplication::removeTranslator(&translator);
    }
    return 0;
}
