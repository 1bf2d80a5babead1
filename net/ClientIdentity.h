#pragma once
// The client identity block of the request envelope: this installation's id,
// 16 random bytes made at the first start and kept in the configs table under
// "pinst" as 32 lower-case hexadecimal digits. It tells the server which
// installation speaks; it is not a secret and proves nothing by itself.
#include <QByteArray>
#include <QString>

class ClientIdentity {
public:
    static constexpr int kBytes = 16;
    static const char* const kKey; // "pinst"

    // The stored id; a new one is made and stored when there is none or the
    // stored text is not 32 hexadecimal digits. GUI thread only.
    static QByteArray Get();

    // 16 bytes from exactly 32 hexadecimal digits; empty for anything else.
    static QByteArray Parse(const QByteArray& text);
};
