// How long the side panel's pages take to build: the course page for a course
// of 2,000 items and the library of 1,000 courses, each until the page is laid
// out in a 350-pixel panel, with the application stylesheet. Prints the median and the worst of several runs.
//
// Run: QT_QPA_PLATFORM=offscreen bench_pages [runs]
#include "widgets/StyleSheet.h"
#include "course/CoursePage.h"
#include "course/DescriptionLabel.h"
#include "course/LibraryPage.h"
#include "course/SidePanel.h"
#include "course/PanelHost.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

class BenchHost : public PanelHost {
public:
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
    QPixmap Icon(const QString& key) const override { return icons.value(key); }
};

QString Hex(int n) {
    return QStringLiteral("%1").arg(n, 24, 16, QLatin1Char('0'));
}

// 2,000 items in 50 segments: videos, audio, text pages, download pages and
// an exam per segment (every fifth one a prerequisite), with descriptions.
QJsonArray CourseData(int items, bool segments = true) {
    QJsonArray data;
    const char* kinds[] = {"vid", "vid", "aud", "txt", "dls", "vid", "vid", "txt", "vid", "exm"};
    for (int i = 0; i < items; ++i) {
        if (segments && i % 40 == 0)
            data.append(
                QJsonObject{{"type", "seg"},
                            {"stat", 1},
                            {"name", QStringLiteral("Segment %1: the part about things").arg(i / 40 + 1)},
                            {"desc", "<p>What this segment covers, in a sentence or two.</p>"}});
        const QString type = QString::fromLatin1(kinds[i % 10]);
        QJsonObject item{
            {"_id", Hex(i + 1)},
            {"type", type},
            {"stat", 1},
            {"name", QStringLiteral("Lesson %1 with a name of ordinary length").arg(i + 1)},
            {"desc", QStringLiteral("<p>Description of lesson %1 with <a href='https://x/'>a link</a>.</p>")
                         .arg(i + 1)},
            {"time", type == "txt" || type == "dls" ? 12 : 600000 + i}};
        if (type == "vid" || type == "aud") {
            item["cdn"] = QJsonArray{1, 2};
            item["size"] = QJsonArray{50000000, 20000000};
            item["items"] = QJsonArray{QJsonObject{{"name", "Start"}, {"time", 0}}};
        } else if (type == "exm") {
            item["exam"] = QJsonObject{{"time", 10}, {"mark", 60}, {"preq", (i / 10) % 5 == 0 ? 1 : 0}};
        } else {
            item["text"] = "<p>Body <img src='/img/a.png'></p>";
        }
        data.append(item);
    }
    return data;
}

struct Figures {
    double median; // wall-clock milliseconds
    double worst;
    double cpu; // median CPU milliseconds of this process (other load on the machine left out)
};

double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

Figures Measure(int runs, const std::function<void()>& run) {
    std::vector<double> ms, cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        const double c0 = CpuMs();
        t.start();
        run();
        ms.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(CpuMs() - c0);
        // Deferred deletions of the previous page are not part of the next run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    return {ms[ms.size() / 2], ms.back(), cpu[cpu.size() / 2]};
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The application's stylesheet: polishing every widget with it is part of the cost.
    app.setStyleSheet(StyleSheet::Build());
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    if (!Database::Open(dir.path())) {
        std::fprintf(stderr, "cannot open the database in %s\n", qPrintable(dir.path()));
        return 1;
    }
    Settings settings;
    Settings::setInstance(&settings);
    settings.ltr = true;

    constexpr int kCourses = 1000;
    QSqlDatabase::database().transaction();
    QSqlQuery q(QSqlDatabase::database());
    q.prepare("REPLACE INTO courses (lid, cid, info, path, last) VALUES (?, ?, ?, ?, ?)");
    for (int i = 0; i < kCourses; ++i) {
        q.addBindValue(QByteArray::fromHex(Hex(i).toLatin1()));
        q.addBindValue(QByteArray::fromHex(Hex(i + 100000).toLatin1()));
        q.addBindValue(
            QJsonDocument(QJsonObject{{"name", QStringLiteral("Course number %1 of the library").arg(i)},
                                      {"desc", "<p>A course description of a line or two, "
                                               "about what it teaches.</p>"}})
                .toJson(QJsonDocument::Compact));
        q.addBindValue(dir.filePath(QString::number(i)));
        q.addBindValue(qint64(i));
        q.exec();
    }
    QSqlDatabase::database().commit();

    BenchHost win;
    SidePanel side(&win);
    side.resize(350, 800);
    side.show();
    QCoreApplication::processEvents();

    const Figures library = Measure(runs, [&] {
        side.ShowLibrary();
        side.library()->layout()->activate();
        side.library()->content()->layout()->activate();
    });

    constexpr int kItems = 2000;
    const QJsonArray data = CourseData(kItems);
    const QJsonObject info{{"name", "A course of two thousand items"}};
    const Figures course = Measure(runs, [&] {
        side.OpenCourse(dir.path(), info, data, {});
        side.coursePage()->layout()->activate();
        side.coursePage()->content()->layout()->activate();
    });

    const int segments = side.coursePage()->segments().size();

    // Library rows out of view get their descriptions later, in slices while
    // the event loop is idle: how long until every one has it, from the reload.
    // (Course rows out of view are built only when they come into view.)
    const auto untilComplete = [](const std::function<void()>& load, const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        load();
        while (!done())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return t.nsecsElapsed() / 1e6;
    };
    const double libraryComplete =
        untilComplete([&] { side.ShowLibrary(); },
                      [&] {
                          for (DescriptionLabel* desc : side.library()->content()->findChildren<DescriptionLabel*>())
                              if (desc->pending()) return false;
                          return true;
                      });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The same items without segments: every row is built and polished at once.
    const QJsonArray flat = CourseData(kItems, false);
    const Figures flatCourse = Measure(runs, [&] {
        side.OpenCourse(dir.path(), info, flat, {});
        side.coursePage()->layout()->activate();
        side.coursePage()->content()->layout()->activate();
    });

    std::printf(
        "library page, %d courses: reload + layout  median %.1f ms (CPU %.1f ms), worst %.1f ms, %d runs\n",
        kCourses, library.median, library.cpu, library.worst, runs);
    std::printf(
        "course page, %d items in %d segments: load + layout  median %.1f ms (CPU %.1f ms), worst %.1f ms, "
        "%d runs\n",
        kItems, segments, course.median, course.cpu, course.worst, runs);
    std::printf("course page, %d items without segments: load + layout  median %.1f ms (CPU %.1f ms), worst "
                "%.1f ms, %d runs\n",
                kItems, flatCourse.median, flatCourse.cpu, flatCourse.worst, runs);
    std::printf("library page until every description has its text (idle slices included): %.1f ms\n",
                libraryComplete);
    return 0;
}
