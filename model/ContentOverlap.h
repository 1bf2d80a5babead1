#pragma once
#include <QByteArray>
#include <QtGlobal>

// Proof that an answer to a resumed request is the rest of the file. The request asks
// for a few KiB the file already holds; the answer's first bytes must repeat them
// before anything of it is written. An answer that starts elsewhere (a proxy that
// drops the query and sends the whole file without a length, a server that counts
// from another byte) is found out before it can spoil the file, so the file on disk
// is at every moment a clean prefix of the server's.
class ContentOverlap {
public:
    static constexpr qint64 span = 4096;
    // Where the request for a file that holds `have` bytes starts.
    static qint64 From(qint64 have) { return have > span ? have - span : 0; }

    enum class State { Checking, Proven, Refuted };

    // A new answer, whose first bytes must be `expected` (empty: nothing to prove).
    void Expect(const QByteArray& expected);
    // The answer's next bytes. What belongs to the overlap is compared and taken out
    // of `data`, which keeps only what follows it: what may be written once proven
    // (nothing while checking, nothing ever once refuted).
    State Take(QByteArray& data);
    State state() const { return m_state; }

private:
    QByteArray m_expected;
    int m_matched = 0;
    State m_state = State::Proven;
};
