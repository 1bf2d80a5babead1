/*
 * Turns a flow of playback positions into pairs of big-endian numbers. Position moves m_last and,
 * after a seek, has Finish cut the stretch begun at m_start. Close and Pending both add the open
 * stretch before encoding, but only Close clears the state.
 */
#include "net/WatchRecord.h"

#include <QtEndian>
#include <cmath>
#include <limits>

// 12 s is 2.4 and gives 2; 13 s is 2.6 and gives 3.
qint16 WatchRecord::Units(qint64 seconds) {
    const long long units = std::llround(double(seconds) / 5.0);
    // A position past 45 hours would wrap into a negative number; hold it instead.
    if (units > std::numeric_limits<qint16>::max()) return std::numeric_limits<qint16>::max();
    if (units < std::numeric_limits<qint16>::min()) return std::numeric_limits<qint16>::min();
    return qint16(units);
}

QByteArray WatchRecord::Encode(const QVector<Stretch>& stretches) {
    QByteArray bytes(4 * stretches.size(), '\0');
    char* p = bytes.data();
    for (const Stretch& s : stretches) {
        qToBigEndian<qint16>(s.first, p);
        qToBigEndian<qint16>(s.second, p + 2);
        p += 4;
    }
    return bytes;
}

void WatchRecord::Finish() {
    if (m_last - m_start > 5) m_stretches.append({Units(m_start), Units(m_last)});
}

void WatchRecord::Position(qint64 seconds, bool afterSeek) {
    if (seconds < 0) return;
    if (afterSeek) {
        // Must run before m_start and m_last move: it reads the old stretch from both.
        Finish();
        m_start = seconds;
    }
    m_last = seconds;
}

QByteArray WatchRecord::Close(const QByteArray& itemId) {
    Finish();
    m_start = 0;
    m_last = 0;
    if (m_stretches.isEmpty()) return {};
    const QByteArray payload = itemId + Encode(m_stretches);
    m_stretches.clear();
    return payload;
}

QByteArray WatchRecord::Pending(const QByteArray& itemId) const {
    QVector<Stretch> stretches = m_stretches;
    // The same limit as in Finish; if they differed, Pending and Close would disagree.
    if (m_last - m_start > 5) stretches.append({Units(m_start), Units(m_last)});
    if (stretches.isEmpty()) return {};
    return itemId + Encode(stretches);
}
