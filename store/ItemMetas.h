#pragma once
#include <QByteArray>

// The metas table's number under key 0 of an item: a media item's resume
// second, an exam's retake wait start. Runs its statements on the default
// connection, so on the GUI thread only (see Database).
class ItemMetas {
public:
    // The item's number; 0 when there is none or the query failed.
    static qint64 Number(const QByteArray& id);
    static bool SetNumber(const QByteArray& id, qint64 number);
};
