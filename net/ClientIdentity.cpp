/*
 * Supplies the installation's id from the config store. When no stored text passes Parse, Get
 * makes a random id, writes it back as hex and returns it.
 */
#include "net/ClientIdentity.h"

#include "net/ConfigStore.h"

#include <QRandomGenerator>

const char* const ClientIdentity::kKey = "pinst";

QByteArray ClientIdentity::Parse(const QByteArray& text) {
    const QByteArray t = text.trimmed();
    if (t.size() != 2 * kBytes) return {};
    // QByteArray::fromHex skips characters that are not hex digits, so unchecked text could decode
    // to fewer bytes.
    for (char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return {};
    return QByteArray::fromHex(t);
}

QByteArray ClientIdentity::Get() {
    const QString key = QString::fromLatin1(kKey);
    QByteArray stored;
    if (ConfigStore::Read(key, &stored)) {
        const QByteArray id = Parse(stored);
        if (!id.isEmpty()) return id;
    }
    quint32 words[kBytes / 4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray id(reinterpret_cast<const char*>(words), kBytes);
    ConfigStore::Write(key, id.toHex());
    return id;
}
