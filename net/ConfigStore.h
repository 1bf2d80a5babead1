#pragma once
// The configs rows that the server code keeps for itself (the install id, the
// user records of the libraries), next to the user's preferences.
//
// Reads run the configs load statement ("SELECT * FROM configs") and pick the
// one key; writes go through Settings::Write, the whole-row replace. GUI thread
// only, like every database statement.
#include <QByteArray>
#include <QString>

class ConfigStore {
public:
    // The stored value of key; false when there is no such row or the query fails.
    static bool Read(const QString& key, QByteArray* value);
    // Replaces the row of key. Failures are ignored.
    static void Write(const QString& key, const QByteArray& value);
};
