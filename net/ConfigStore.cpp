/*
 * Reads single values from the configs table on the default database connection, and hands writes
 * to Settings, using the shared instance when there is one.
 */
#include "net/ConfigStore.h"

#include "store/Settings.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

bool ConfigStore::Read(const QString& key, QByteArray* value) {
    QSqlQuery q(QSqlDatabase::database());
    if (!q.exec(QStringLiteral("SELECT * FROM configs"))) return false;
    // Columns are looked up by name because SELECT * promises no order; a missing one counts as a
    // failed read.
    const int keyCol = q.record().indexOf(QStringLiteral("key"));
    const int valCol = q.record().indexOf(QStringLiteral("val"));
    if (keyCol < 0 || valCol < 0) return false;
    // The comparison is case-sensitive, the first match wins, and *value stays untouched when
    // false is returned.
    while (q.next()) {
        if (q.value(keyCol).toString() == key) {
            *value = q.value(valCol).toByteArray();
            return true;
        }
    }
    return false;
}

void ConfigStore::Write(const QString& key, const QByteArray& value) {
    if (Settings* settings = Settings::instance()) {
        settings->Write(key, value);
        return;
    }
    // Before start-up has made the record (tools, tests): a short-lived one
    // writes through the same statement.
    Settings settings;
    settings.Write(key, value);
}
