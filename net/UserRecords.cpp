/*
 * Converts between a JSON object and compact text held by ConfigStore; Load and Store both build
 * the entry's name through Key, so they agree on it.
 */
#include "net/UserRecords.h"

#include "net/ConfigStore.h"

#include <QJsonDocument>

QString UserRecords::Key(const QByteArray& lid) {
    return QLatin1Char('u') + QString::fromLatin1(lid.toHex());
}

QJsonObject UserRecords::Load(const QByteArray& lid) {
    QByteArray text;
    if (!ConfigStore::Read(Key(lid), &text)) return {};
    return QJsonDocument::fromJson(text).object();
}

void UserRecords::Store(const QByteArray& lid, const QJsonObject& record) {
    ConfigStore::Write(Key(lid), QJsonDocument(record).toJson(QJsonDocument::Compact));
}
