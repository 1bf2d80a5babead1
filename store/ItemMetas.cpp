/*
 * Keeps one number per item in its key 0 row of metas; a stored 0 and a missing row read the same.
 */
#include "store/ItemMetas.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

qint64 ItemMetas::Number(const QByteArray& id) {
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("SELECT num FROM metas WHERE id=? AND key=0"));
    q.addBindValue(id);
    if (!q.exec() || !q.next()) return 0;
    return q.value(0).toLongLong();
}

bool ItemMetas::SetNumber(const QByteArray& id, qint64 number) {
    QSqlQuery q(QSqlDatabase::database());
    // REPLACE rewrites the whole row, so a buf under key 0 becomes NULL; the item's rows under
    // other keys stay.
    q.prepare(QStringLiteral("REPLACE INTO metas (id, key, num) VALUES (?, 0, ?)"));
    q.addBindValue(id);
    q.addBindValue(number);
    return q.exec();
}
