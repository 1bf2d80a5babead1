#pragma once
#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <memory>

// One queued file: a row of the downloads table plus its state in memory.
// Shared between the queue's list, the page's row and the worker's reports,
// so that an entry taken out of the list stays valid while a report for it
// may still be on its way. Read and written in the GUI thread only (the
// queue writes, the page reads); the worker carries the pointer around
// without touching the fields.
struct DownloadEntry {
    qint64 id = 0;
    QByteArray lid, cid, mid; // library, course and item id (raw bytes)
    bool low = false;         // the low-complexity file of the item
    qint64 size = 0;          // exact length of the complete file
    QString name;             // the item's display name
    // 0 waiting; -1 stopped (eligible again); above 0 failed with that code.
    int state = 0;
    int detail = 0;      // the failure's argument (a file error), with state above 0
    double fraction = 0; // the share on disk at the worker's last report
};
using DownloadEntryPtr = std::shared_ptr<DownloadEntry>;
Q_DECLARE_METATYPE(DownloadEntryPtr)
