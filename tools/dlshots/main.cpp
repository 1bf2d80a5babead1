// dlshots: builds the downloads page in English (left to right) and Farsi
// (right to left) and saves what it shows:
//   downloads-<Language>.png  a failed file, one being fetched (42%), two waiting
//   done-<Language>.png       the same after the fetched file completed
//   empty-<Language>.png      no file queued, downloads off
// The file being fetched has 42% on disk and no server to continue from, so
// the worker sits in its retry pause while the picture is taken.
//
//   QT_QPA_PLATFORM=offscreen dlshots OUT_DIR
#include "app/Startup.h"
#include "widgets/StyleSheet.h"
#include "downloads/DownloadQueue.h"
#include "downloads/DownloadsPage.h"
#include "downloads/DownloadRow.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>

#include <cstdio>

namespace {
QByteArray Id(int n) {
    return QByteArray::fromHex(QByteArray::number(0x5a0000 + n, 16).rightJustified(24, '0'));
}

void Save(QWidget* w, const QString& path) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300)
        QCoreApplication::processEvents(); // let the spinner draw
    if (!w->grab().save(path))
        std::fprintf(stderr, "dlshots: cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

bool WaitFor(const std::function<bool()>& f) {
    QElapsedTimer t;
    t.start();
    while (!f()) {
        if (t.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: dlshots OUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    for (const char* path : {":/font/fn.ttf", ":/font/fb.ttf", ":/font/ft.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(path));
    app.setStyleSheet(StyleSheet::Build());

    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    if (!Database::Open(dir.path())) return 1;
    Settings settings;
    Settings::setInstance(&settings);
    const QByteArray lid = Id(100), cid = Id(101);
    const QString folder = dir.filePath("course");
    QDir().mkpath(folder);
    QSqlQuery q(QSqlDatabase::database());
    q.prepare("INSERT INTO courses (lid, cid, path) VALUES (?, ?, ?)");
    q.addBindValue(lid);
    q.addBindValue(cid);
    q.addBindValue(folder);
    q.exec();

    for (const QString& language : {QStringLiteral("English"), QStringLiteral("Farsi")}) {
        const bool farsi = language == QLatin1String("Farsi");
        QTranslator translator;
        Startup::LoadTranslation(translator, language);
        QCoreApplication::installTranslator(&translator);
        settings.ltr = !farsi;
        QSqlQuery(QSqlDatabase::database()).exec("DELETE FROM downloads");

        {
            DownloadQueue queue;
            DownloadsPage page(&queue);
            page.setLayoutDirection(farsi ? Qt::RightToLeft : Qt::LeftToRight);
            page.resize(350, 420);
            page.show();
            Save(&page, out.filePath("empty-" + language + ".png"));
        }

        const QStringList names =
            farsi ? QStringList{QString::fromUtf8("جلسه اول: آشنایی"),
                                QString::fromUtf8("جلسه دوم: تمرین شنیداری"), QString::fromUtf8("جلسه سوم"),
                                QString::fromUtf8("جلسه چهارم: مرور کامل همه‌ی مطالب دوره با "
                                                  "مثال‌های "
                                                  "فراوان")}
                  : QStringList{"Welcome", "Listening exercise", "Patterns in motion",
                                "Long walk-through in four chapters with every example of the course"};
        // 42% of the second file is on disk already.
        const qint64 size = 1000000;
        QFile partial(QDir(folder).filePath(DownloadQueue::FileName(Id(2), false)));
        partial.open(QIODevice::WriteOnly);
        partial.write(QByteArray(int(size * 42 / 100), '\0'));
        partial.close();

        DownloadQueue queue;
        DownloadsPage page(&queue);
        page.setLayoutDirection(farsi ? Qt::RightToLeft : Qt::LeftToRight);
        page.resize(350, 420);
        // The first file is far larger than any disk: it fails at once.
        queue.Add(lid, cid, Id(1), false, qint64(1) << 52, names[0]);
        queue.Add(lid, cid, Id(2), false, size, names[1]);
        queue.Add(lid, cid, Id(3), false, size, names[2]);
        queue.Add(lid, cid, Id(4), false, size, names[3]);
        page.show();
        queue.SetWindow(0, 24);
        const DownloadEntryPtr fetched = queue.entries().value(1);
        if (!WaitFor([&] { DownloadRow* row = page.rowOf(fetched);
                          return row && row->progressLabel()->text() == "42%"; }))
            std::fprintf(stderr, "dlshots: the second file did not start\n");
        Save(&page, out.filePath("downloads-" + language + ".png"));

        // The worker's report for a complete file.
        queue.Progress(fetched, 1.0, 0, 0);
        WaitFor([&] { return queue.current() != fetched; });
        Save(&page, out.filePath("done-" + language + ".png"));
        QCoreApplication::removeTranslator(&translator);
    }
    return 0;
}
