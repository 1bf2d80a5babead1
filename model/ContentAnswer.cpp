#include "model/ContentAnswer.h"

#include <algorithm>

bool ContentAnswer::Acceptable(int status, qint64 announced, const QByteArray& encoding, qint64 from,
                               qint64 size) {
    if (status != 200 && status != 206) return false;
    if (from < 0 || from >= size) return false; // nothing is missing: no answer is the rest
    const QByteArray coding = encoding.trimmed().toLower();
    // A coded body announces its coded length, which says nothing of the bytes it carries.
    if (announced < 0 || !(coding.isEmpty() || coding == "identity")) return true;
    return announced == size - from;
}

qint64 ContentAnswer::Room(qint64 at, qint64 n, qint64 size) {
    return std::clamp<qint64>(size - at, 0, std::max<qint64>(n, 0));
}
