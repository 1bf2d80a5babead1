/*
 * Compares the start of an answer, piece by piece, with the expected bytes and strips the matched
 * part from each piece.
 */
#include "model/ContentOverlap.h"

#include <algorithm>
#include <cstring>

void ContentOverlap::Expect(const QByteArray& expected) {
    m_expected = expected;
    m_matched = 0;
    m_state = expected.isEmpty() ? State::Proven : State::Checking;
}

ContentOverlap::State ContentOverlap::Take(QByteArray& data) {
    if (m_state == State::Refuted) data.clear();
    if (m_state != State::Checking) return m_state;
    // With 4096 bytes expected and 4000 matched, a piece of 1000 compares 96 and keeps 904.
    const int n = std::min(data.size(), m_expected.size() - m_matched);
    if (std::memcmp(data.constData(), m_expected.constData() + m_matched, size_t(n)) != 0) {
        m_state = State::Refuted;
        data.clear();
        return m_state;
    }
    m_matched += n;
    data.remove(0, n);
    if (m_matched == m_expected.size()) {
        m_state = State::Proven;
        m_expected.clear();
    }
    return m_state;
}
