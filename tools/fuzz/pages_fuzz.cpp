// libFuzzer target for the pages built from a course's documents: the course
// page (title, segments, rows, placeholders for rows out of view), every row
// built and selected (names, durations, icons, descriptions), each text page's
// HTML shown in the text overlay, and the library row made from the info text.
// Input as for the course target: info text, a zero byte, data text; without a
// zero byte both documents read the whole input. The info object doubles as
// the user record (its "exams" list). Widgets run on the offscreen platform.
#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include "course/TextOverlay.h"
#include "course/CoursePage.h"
#include "course/ContentRow.h"
#include "course/SegmentView.h"
#include "course/TextRow.h"
#include "course/PanelHost.h"
#include "platform/Platform.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "tools/fuzz/FuzzChecks.h"

namespace {

// The window as the pages see it: records nothing, opens nothing.
class QuietHost : public PanelHost {
public:
    QFont font = PanelHost::MakeLargeFont();
    QHash<QString, QPixmap> icons = PanelHost::MakeIconTable();
    void Course(const QByteArray&, const QByteArray&) override {}
    void CloseCourse(int, int, const QString&) override {}
    void OpenRow(ContentRow*) override {}
    void ShowIdle() override {}
    void AddDownload(MediaRow*, bool) override {}
    void DeleteMediaFiles(MediaRow*) override {}
    bool DbError(const QSqlError&) override { return true; }
    QFont LargeFont() const override { return font; }
    QPixmap Icon(const QString& key) const override { return icons.value(key); }
};

// Links in a text page never reach a browser here.
class QuietPlatform : public Platform {
public:
    QString DataFolder() override { return {}; }
    void KeepAwake(bool) override {}
    void MediaState(const QString&, bool) override {}
    void Topmost(QWidget*, bool) override {}
    bool Open(const QUrl&) override { return true; }
    bool Restart() override { return false; }
};

// Pictures the text overlay shows from beside the course's data folder (the
// 5-pixel one): always none.
int Outside(TextOverlay* text) {
    int outside = 0;
    QTextCursor cursor(text->document());
    for (int pos : text->images()) {
        cursor.setPosition(pos);
        cursor.setPosition(pos + 1, QTextCursor::KeepAnchor);
        const QString name = cursor.charFormat().toImageFormat().name();
        const QVariant v = text->document()->resource(QTextDocument::ImageResource, QUrl(name));
        if (v.value<QImage>().width() == 5) ++outside;
    }
    return outside;
}

struct Fixture {
    int argc = 1;
    char arg0[16] = "pages_fuzz";
    char* argv[2] = {arg0, nullptr};
    QApplication* app;
    QTemporaryDir dir;
    QString folder;
    QuietHost* win; // fonts and pictures need the application first
    QuietPlatform platform;
    CoursePage* page;
    TextOverlay* text;

    Fixture() {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QStandardPaths::setTestModeEnabled(true);
        app = new QApplication(argc, argv);
        win = new QuietHost;
        Database::Open(dir.path());
        Settings::setInstance(new Settings);
        Platform::setInstance(&platform);
        // A picture inside the course's "data" folder and one beside the folder:
        // a page may show the first, never the second.
        folder = dir.filePath(QStringLiteral("course"));
        QDir().mkpath(folder + QStringLiteral("/data"));
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(folder + QStringLiteral("/data/a.png"));
        QImage other(5, 5, QImage::Format_RGB32);
        other.fill(Qt::blue);
        other.save(folder + QStringLiteral("/outside.png"));
        page = new CoursePage(win);
        page->resize(400, 600);
        text = new TextOverlay;
        text->SetFolder(folder + QStringLiteral("/data"));
        text->resize(500, 400);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static Fixture* f = new Fixture;
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), int(size));
    const int zero = input.indexOf('\0');
    const QByteArray infoText = zero < 0 ? input : input.left(zero);
    const QByteArray dataText = zero < 0 ? input : input.mid(zero + 1);

    const QJsonObject info = CourseModel::ParseInfo(infoText);
    const QJsonArray data = CourseModel::ParseData(dataText);
    f->page->Load(f->folder, info, data, info);
    FUZZ_CHECK(f->page->rows().size() <= data.size());
    FUZZ_CHECK(f->page->segments().size() <= data.size());
    f->page->Search(QStringLiteral("a"));
    f->page->Search(QString());
    for (ContentRow* row : f->page->rows()) {
        row->Build();
        FUZZ_CHECK(row->built());
        (void)row->NameText();
        (void)row->sizeHint();
        row->SetSelected(true);
        row->SetSelected(false);
        if (auto* page = qobject_cast<TextRow*>(row)) {
            f->text->Show(row->row().nameKey, page->text());
            FUZZ_CHECK(Outside(f->text) == 0);
        }
    }
    for (SegmentView* segment : f->page->segments()) (void)segment->sizeHint();
    f->page->BuildVisible();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
