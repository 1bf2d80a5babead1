// pageshots: builds the side panel in English (left to right) and Farsi (right
// to left) over a small library and a demo course, and saves what it shows:
//   library-<Language>.png  the library of three courses
//   empty-<Language>.png    the empty library with its notice
//   course-<Language>.png   the course page with a row selected in an opened segment
//   add-<Language>.png      the "Add Course" dialog after a bad link
//
//   QT_QPA_PLATFORM=offscreen pageshots OUT_DIR
#include "widgets/StyleSheet.h"
#include "widgets/MessageDialog.h"
#include "course/CoursePage.h"
#include "course/LibraryPage.h"
#include "course/AddCourseForm.h"
#include "course/ContentRow.h"
#include "course/SegmentView.h"
#include "course/SidePanel.h"
#include "course/PanelHost.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>

#include <cstdio>

namespace {

// Stands in for the real host: the calls that would open, play, download or delete something do
// nothing, so building and clicking through the panel has no effect outside it. Only the font and
// the icons are real, because they show in the pictures.
class ShotHost : public PanelHost {
public:
    // Font and pixmaps are made with the host, so a ShotHost can only be constructed once the
    // QApplication exists.
    QFont font = PanelHost::MakeLargeFont();
    QHash<QString, QPixmap> icons = PanelHost::MakeIconTable();
    void Course(const QByteArray&, const QByteArray&) override {}
    void CloseCourse(int, int, const QString&) override {}
    void OpenRow(ContentRow*) override {}
    void ShowIdle() override {}
    void AddDownload(MediaRow*, bool) override {}
    void DeleteMediaFiles(MediaRow*) override {}
    bool DbError(const QSqlError&) override { return false; }
    QFont LargeFont() const override { return font; }
    // A key that is not in the table gives a null pixmap.
    QPixmap Icon(const QString& key) const override { return icons.value(key); }
};

// Fourteen fixed digits and n padded to ten make the 24 digits of a 12-byte id. The number is
// written in decimal, whose digits are also valid hex: 101 ends in 0000000101. Different numbers
// therefore give different ids.
QString Hex(int n) {
    return QStringLiteral("5ee7a1d0c0ffee%1").arg(n, 10, 10, QLatin1Char('0'));
}

// Writes the row straight into the table, without going through the panel. The course id is made
// from n + 100, so it stays apart from the library ids as long as fewer than a hundred courses are
// added. The path is only text here; no such folder is created.
void AddCourse(int n, const QString& name, const QString& desc) {
    QSqlQuery q(QSqlDatabase::database());
    q.prepare("REPLACE INTO courses (lid, cid, info, path, last) VALUES (?, ?, ?, ?, ?)");
    q.addBindValue(QByteArray::fromHex(Hex(n).toLatin1()));
    q.addBindValue(QByteArray::fromHex(Hex(n + 100).toLatin1()));
    q.addBindValue(QJsonDocument(QJsonObject{{"name", name}, {"desc", desc}}).toJson(QJsonDocument::Compact));
    q.addBindValue(QStringLiteral("/tmp/course%1").arg(n));
    q.addBindValue(qint64(n));
    q.exec();
}

QJsonObject Item(int n, const QString& type, const QString& name, int time, const QString& desc = {}) {
    QJsonObject o{{"_id", Hex(n)}, {"type", type}, {"stat", 1},
                  {"name", name},  {"time", time}, {"desc", desc}};
    // Only video and audio entries carry "cdn"; the other types go without the key.
    if (type == "vid" || type == "aud") o["cdn"] = QJsonArray{1, 0};
    return o;
}

// The result is one flat array: a segment is an entry of its own among the items, not an object
// that holds them. Here one item comes before the first segment, four follow it, and two follow
// the second.
QJsonArray DemoData(bool farsi) {
    // Course content is data rather than interface text, so the translator does not cover it and
    // both wordings stand side by side here.
    const auto t = [farsi](const char* en, const char* fa) { return QString::fromUtf8(farsi ? fa : en); };
    QJsonArray d;
    d.append(Item(1, "vid", t("Welcome", "خوش آمدید"), 95000));
    d.append(QJsonObject{
        {"type", "seg"},
        {"stat", 1},
        {"name", t("Getting started", "شروع کار")},
        {"desc", t("<p>Tools and first steps.</p>", "<p>ابزارها و گام‌های نخست.</p>")}});
    d.append(Item(2, "vid", t("Setting up the instrument", "آماده کردن ساز"), 330000,
                  t("<p>How to tune and hold it, with a <a href='https://example.org'>chart</a>.</p>",
                    "<p>کوک کردن و در دست گرفتن ساز، با یک <a href='https://example.org'>جدول</a>.</p>")));
    d.append(Item(3, "aud", t("Listening exercise", "تمرین شنیداری"), 930000));
    d.append(Item(4, "txt", t("Notes on rhythm", "نکته‌هایی درباره ریتم"), 12));
    // Built apart from the other items because the nested "exam" object has to be added before the
    // item is copied into the array.
    QJsonObject exam = Item(5, "exm", t("Quiz one", "آزمون یک"), 0);
    exam["exam"] = QJsonObject{{"time", 15}, {"preq", 1}};
    d.append(exam);
    d.append(QJsonObject{{"type", "seg"}, {"stat", 1}, {"name", t("Playing together", "نواختن با هم")}});
    d.append(Item(6, "vid", t("A first duet", "نخستین دونوازی"), 3930000));
    d.append(Item(7, "dls", t("Sheet music", "نت‌ها"), 0));
    return d;
}

// Pending events run first, so that layout and other posted work is done before the widget is
// grabbed. A picture that cannot be written is reported on stderr, and the run goes on with the
// next one.
void Save(QWidget* w, const QString& path) {
    QCoreApplication::processEvents();
    if (!w->grab().save(path))
        std::fprintf(stderr, "pageshots: cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: pageshots OUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    // The fonts are registered before the style sheet is built and before ShotHost makes its font,
    // so that both can find these families.
    for (const char* path : {":/font/fn.ttf", ":/font/fb.ttf", ":/font/ft.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(path));
    app.setStyleSheet(StyleSheet::Build());

    // Test mode moves the standard writable locations away from the user's own, and the database
    // goes to a temporary folder that is deleted at exit. This has to come before the database and
    // the settings are set up.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    if (!Database::Open(dir.path())) return 1;
    // The registered instance is this local object. Being declared before the host and the panels,
    // it outlives them.
    Settings settings;
    Settings::setInstance(&settings);
    ShotHost win;

    for (const QString& language : {QStringLiteral("English"), QStringLiteral("Farsi")}) {
        const bool farsi = language == QLatin1String("Farsi");
        QTranslator translator;
        translator.load(QStringLiteral(":/qm/") + language + QStringLiteral(".qm"));
        // Installed before any widget of this pass is built, so that texts translated in
        // constructors come out in this language.
        QCoreApplication::installTranslator(&translator);
        // The translation file itself tells the direction. If it has no entry, translate returns
        // the source text "direction", which is not "ltr", and the panel is laid out right to
        // left.
        settings.ltr = QCoreApplication::translate("QObject", "direction") == QLatin1String("ltr");
        // Removes the rows the previous language left, or the second "empty" picture would show
        // them.
        QSqlQuery(QSqlDatabase::database()).exec("DELETE FROM courses");

        {
            // The block destroys this panel before rows are added. The library picture then comes
            // from a new panel, and does not depend on an open one noticing the change.
            SidePanel side(&win);
            side.resize(350, 600);
            side.show();
            Save(&side, out.filePath("empty-" + language + ".png"));
        }
        if (farsi) {
            AddCourse(1, QString::fromUtf8("آموزش گیتار برای همه"),
                      QString::fromUtf8("<p>از نخستین آکورد تا نخستین <b>قطعه</b>.</p>"));
            AddCourse(2, QString::fromUtf8("عکاسی با نور طبیعی"),
                      QString::fromUtf8("<p>نور روز، سایه و رنگ.</p>"));
            AddCourse(3,
                      QString::fromUtf8("نام بسیار بلند یک دوره که برای نمایش کوتاه می‌شود و "
                                        "ادامه "
                                        "دارد"),
                      "");
        } else {
            AddCourse(1, "Guitar for everyone", "<p>From the first chord to the first <b>song</b>.</p>");
            AddCourse(2, "Photography with natural light", "<p>Daylight, shade and colour.</p>");
            // The third course covers two edge cases at once: a title too long for its row and an
            // empty description.
            AddCourse(3, "A very long course title that is elided to fit the row of the library page", "");
        }
        SidePanel side(&win);
        side.resize(350, 600);
        side.show();
        Save(&side, out.filePath("library-" + language + ".png"));

        // The course is given directly as JSON, not read from the table. Its folder is the
        // temporary one, where this tool puts no media files.
        side.OpenCourse(dir.path(),
                        QJsonObject{{"name", farsi ? QString::fromUtf8("آموزش گیتار برای همه")
                                                   : QStringLiteral("Guitar for everyone")}},
                        DemoData(farsi), {});
        // Needs at least two rows; changing the order in DemoData changes which row the picture
        // shows as selected.
        side.coursePage()->rows()[1]->SetSelected(true);
        Save(&side, out.filePath("course-" + language + ".png"));

        side.ShowLibrary();
        AddCourseForm* body = AddCourseForm::Open(&side);
        body->linkField()->setText(QStringLiteral("https://example.org/course"));
        // Submitting by call replaces the click. The form has to stay open after the refused link,
        // since its window is saved and closed below.
        body->Submit();
        Save(body->window(), out.filePath("add-" + language + ".png"));
        body->window()->close();
        // Taken out before the next pass, so that its texts cannot fall back on this language.
        QCoreApplication::removeTranslator(&translator);
    }
    return 0;
}
