// dlqueue: runs the player's download queue (DownloadQueue and its worker) on a
// data folder, without the rest of the player; tools/download-kill-loop.sh
// kills it in the middle of a file again and again.
//
//   dlqueue DATA_DIR add LID CID MID SIZE FOLDER   queue a file (ids in hex) of a course stored in FOLDER
//   dlqueue DATA_DIR count                         print the number of queued files
//   dlqueue DATA_DIR run                           fetch with the window open all day; exit 0 when the queue
//   is empty
#include "downloads/DownloadQueue.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QVariant>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: dlqueue DATA_DIR add|count|run ...\n");
        return 2;
    }
    if (!Database::Open(args[1])) {
        std::fprintf(stderr, "dlqueue: cannot open the database in %s\n", qPrintable(args[1]));
        return 1;
    }
    Settings settings;
    Settings::setInstance(&settings);
    const QString command = args[2];

    if (command == QLatin1String("add") && args.size() == 8) {
        const QByteArray lid = QByteArray::fromHex(args[3].toLatin1());
        const QByteArray cid = QByteArray::fromHex(args[4].toLatin1());
        QSqlQuery q(QSqlDatabase::database());
        q.prepare(QStringLiteral("REPLACE INTO courses (lid, cid, path) VALUES (?, ?, ?)"));
        q.addBindValue(lid);
        q.addBindValue(cid);
        q.addBindValue(args[7]);
        if (!q.exec()) return 1;
        DownloadQueue queue;
        const int before = queue.entries().size();
        queue.Add(lid, cid, QByteArray::fromHex(args[5].toLatin1()), false, args[6].toLongLong(),
                  QStringLiteral("dlqueue"));
        return queue.entries().size() == before + 1 ? 0 : 1;
    }
    if (command == QLatin1String("count")) {
        QSqlQuery q(QSqlDatabase::database());
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM downloads")) || !q.next()) return 1;
        std::printf("%d\n", q.value(0).toInt());
        return 0;
    }
    if (command == QLatin1String("run")) {
        DownloadQueue queue;
        queue.SetWindow(0, 24);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &app, [&] {
            if (queue.entries().isEmpty()) app.quit();
        });
        poll.start(50);
        return app.exec();
    }
    std::fprintf(stderr, "dlqueue: unknown command\n");
    return 2;
}
