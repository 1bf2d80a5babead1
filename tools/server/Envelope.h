#pragma once
// The binary body of every POST to the application server.
//
//   kind (1) | format (1) = 1 | client identity (16) | library id (12) | course id (12) | payload
//
// The exam start check (kind 50) carries neither the client identity nor the course id:
//   50 | 1 | library id (12) | exam id (12)
//
// The client identity is the player's install id: 16 random bytes made at its first start.
// This server does not authenticate it; it only checks that it is there.

#include <cstdint>
#include <string>

struct Envelope {
    enum Kind : int { Refresh = 11, StartCheck = 50, WatchReport = 110, ExamReport = 111 };
    static constexpr int identityBytes = 16;
    static constexpr int idBytes = 12;

    int kind = 0;
    std::string identity; // raw bytes, empty for the start check
    std::string lid;      // raw 12 bytes
    std::string cid;      // raw 12 bytes, empty for the start check
    std::string payload;  // raw bytes after the ids

    // Parses a request body; on failure returns false and says why in `why`.
    // A body is refused when its kind is unknown, its format byte is not 1, or its
    // length does not fit the kind's payload layout.
    static bool Parse(const std::string& body, Envelope& out, std::string& why);

    // Kind 11: the client's sync stamp (first 8 payload bytes, signed, big-endian).
    int64_t Sync() const;
    // Kinds 50, 110, 111: the item id that leads the payload.
    std::string ItemId() const { return payload.substr(0, idBytes); }
};

std::string ToHex(const std::string& bytes);
// Exactly 24 lower- or upper-case hex digits -> 12 bytes; anything else -> empty.
std::string FromHex24(const std::string& text);
bool IsHex24(const std::string& text);
