#pragma once
// What the user has watched of the media item being played, as stretches of
// positions in units of 5 seconds, until a watch report takes them.
//
// Stretches are cut only by seeks: playing straight through, or pausing and
// resuming, makes one stretch that ends where the item is closed. A stretch of
// 5 seconds or less is dropped. Plain C++ with plain inputs; the main window
// feeds it from the decoder's Playing reports.
#include <QByteArray>
#include <QPair>
#include <QVector>

class WatchRecord {
public:
    using Stretch = QPair<qint16, qint16>; // start, end in units of 5 s

    // A position in seconds in units of 5 seconds: divided by 5, rounded to the
    // nearest integer with halves away from zero, held to the 16-bit range.
    static qint16 Units(qint64 seconds);

    // 4 bytes per stretch: start and end, each signed 16-bit big-endian.
    static QByteArray Encode(const QVector<Stretch>& stretches);

    // Every Playing report with a position of 0 or more. After a seek the
    // stretch that led up to it is finished (when longer than 5 s) and a new one
    // starts at seconds.
    void Position(qint64 seconds, bool afterSeek);

    // The played item is closed: finishes the last stretch, resets the positions
    // to 0 and returns the watch report payload (item id followed by the encoded
    // stretches), emptying the stretches; empty when nothing worth reporting was
    // watched.
    QByteArray Close(const QByteArray& itemId);

    // The payload Close would return now (the stretch being watched included
    // when longer than 5 s), leaving the record as it is: what a report made
    // at this moment would say.
    QByteArray Pending(const QByteArray& itemId) const;

    qint64 last() const { return m_last; }
    qint64 start() const { return m_start; }
    const QVector<Stretch>& stretches() const { return m_stretches; }

private:
    void Finish();

    qint64 m_last = 0;  // latest reported position, seconds
    qint64 m_start = 0; // where the stretch being watched began, seconds
    QVector<Stretch> m_stretches;
};
