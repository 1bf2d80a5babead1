#pragma once
#include <QByteArray>
#include <QMetaType>
#include <QPointer>
#include <QString>

#include <memory>

class DownloadRow;

// One queued file: a row of the downloads table plus its state in memory.
// Shared between the page's list, its row widget and the worker's reports, so
// that an entry taken out of the list stays valid while a report for it may
// still be on its way. Read and written in the GUI thread only; the worker
// carries the pointer around without touching the fields.
struct DownloadEntry {
    qint64 id = 0;
    QByteArray lid, cid, mid; // library, course and item id (raw bytes)
    bool low = false;         // the low-complexity file of the item
    qint64 size = 0;          // exact length of the complete file
    QString name;             // the item's display name
    // 0 waiting; -1 stopped (eligible again); above 0 failed with that code.
    int state = 0;
    QPointer<DownloadRow> row; // null once the entry has left the list
};
using DownloadEntryPtr = std::shared_ptr<DownloadEntry>;
Q_DECLARE_METATYPE(DownloadEntryPtr)
