/*
 * Splits a binary request body into ids and payload, refusing it when its length does not fit its
 * kind, and converts ids between raw bytes and hex text. Parse checks the two leading bytes first,
 * then the fixed head, then the payload layout. The output may be partly filled when it returns
 * false, so it is to be used only after true.
 */
#include "Envelope.h"

namespace {

// Returns false so that a refusal and its reason fit in one return statement.
bool Fail(std::string& why, const std::string& text) {
    why = text;
    return false;
}

} // namespace

bool Envelope::Parse(const std::string& body, Envelope& out, std::string& why) {
    out = Envelope();
    if (body.size() < 2) return Fail(why, "body shorter than kind and format");
    // Plain char may be signed: without the cast, byte 0xC8 could read as -56 instead of 200.
    const int kind = static_cast<unsigned char>(body[0]);
    const int format = static_cast<unsigned char>(body[1]);
    if (format != 1) return Fail(why, "format byte is " + std::to_string(format) + ", not 1");
    out.kind = kind;

    if (kind == StartCheck) {
        // 50 | 1 | lid | exam id
        if (body.size() != 2 + 2 * idBytes) return Fail(why, "start check is not 26 bytes");
        out.lid = body.substr(2, idBytes);
        out.payload = body.substr(2 + idBytes);
        return true;
    }
    if (kind != Refresh && kind != WatchReport && kind != ExamReport)
        return Fail(why, "unknown kind " + std::to_string(kind));

    // 2 + 16 + 24 = 42 bytes, so the substr calls below stay in range.
    const size_t head = 2 + identityBytes + 2 * idBytes;
    if (body.size() < head) return Fail(why, "body shorter than the envelope head");
    out.identity = body.substr(2, identityBytes);
    out.lid = body.substr(2 + identityBytes, idBytes);
    out.cid = body.substr(2 + identityBytes + idBytes, idBytes);
    out.payload = body.substr(head);
    const size_t n = out.payload.size();

    switch (kind) {
    case Refresh:
        // sync (8), then optional further authentication data, which this server ignores
        if (n < 8) return Fail(why, "refresh payload shorter than the sync stamp");
        break;
    // The minimum is tested first because the subtraction is unsigned and would wrap. A payload of
    // 20 bytes is an id and two stretches.
    case WatchReport:
        // item id (12), then (start, end) pairs of 16-bit numbers
        if (n < idBytes || (n - idBytes) % 4 != 0)
            return Fail(why, "watch report is not id + 4-byte stretches");
        break;
    case ExamReport:
        // exam id (12), correct count (1), then (question id, option) records of 13 bytes
        if (n < idBytes + 1 || (n - idBytes - 1) % 13 != 0)
            return Fail(why, "exam report is not id + count + 13-byte answers");
        break;
    }
    return true;
}

// Shifts bytes in from the most significant, unsigned until the end: eight 0xFF bytes give -1. An
// empty payload gives 0.
int64_t Envelope::Sync() const {
    uint64_t v = 0;
    for (int i = 0; i < 8 && i < static_cast<int>(payload.size()); ++i)
        v = (v << 8) | static_cast<unsigned char>(payload[i]);
    return static_cast<int64_t>(v);
}

std::string ToHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

bool IsHex24(const std::string& text) {
    if (text.size() != 24) return false;
    for (char c : text)
        if (HexValue(c) < 0) return false;
    return true;
}

// The check comes first, so HexValue cannot return -1 below. "5e" becomes 5 * 16 + 14 = 94.
std::string FromHex24(const std::string& text) {
    if (!IsHex24(text)) return {};
    std::string out;
    for (size_t i = 0; i < text.size(); i += 2)
        out += static_cast<char>(HexValue(text[i]) * 16 + HexValue(text[i + 1]));
    return out;
}
