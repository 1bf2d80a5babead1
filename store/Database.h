#pragma once
#include <QDateTime>
#include <QString>

// The local database "vl5.db" in the per-user data folder, opened once as the
// process-wide default connection. Every statement runs on the GUI thread, each
// in the driver's autocommit mode.
class Database {
public:
    static const char* const kFileName;     // "vl5.db"
    static const char* const kPreviousName; // "vl.db", the previous version's file

    // Opens or creates the file in the platform's data folder; false when it
    // cannot be opened (start-up then shows the database error and ends).
    static bool Open();
    // The same in a given folder and with a given clock for the dated rename
    // of an imported previous-version file.
    static bool Open(const QString& folder, const QDateTime& now = QDateTime::currentDateTime());

    // Closes the database, deletes "vl5.db", starts our executable again and
    // quits the event loop. Media files and dated old files stay.
    static void Reset();
    // Closes the default connection (the process is ending).
    static void Close();

    // The folder of the open database file.
    static QString Folder();
    // "vl4@yyyy-MM-dd-hh-mm.db": the name an imported "vl.db" takes.
    static QString ImportedName(const QDateTime& now);

private:
    static void Create();
    static void Import(const QString& folder, const QDateTime& now);
};
