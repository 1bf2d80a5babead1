#pragma once
#include <QByteArray>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>

// The user's preferences, mirrored from the configs table. Created once at
// start-up and reached through Settings::instance() for the rest of the process.
//
// Lives in the GUI thread: only the GUI thread loads and writes. Worker threads
// (byte source, decoder) read single fields while the GUI thread may change
// them; every field they read is one word, read and written whole, so a reader
// sees either the old or the new value.
class Settings {
public:
    // Builds the record with the defaults and loads the stored rows.
    Settings();

    // The process-wide record; nullptr before start-up created it.
    static Settings* instance();
    static void setInstance(Settings* s);

    // Every field back to its default, then the configs rows over them.
    void Load();

    // Whole-row replaces; failures are ignored (the field stays changed).
    void Write(const QString& key, const QByteArray& value);
    void Write(const QString& key, qint64 n);
    void SetLanguage(const QString& name);

    // "vgpu" as the surfaces follow it: on only while this process can draw
    // with OpenGL.
    bool GpuSurface() const;
    // The "vgpu" row of the database file at path, read without the default
    // connection (before start-up opens it); false when absent or unreadable.
    static bool StoredGpu(const QString& path);

    QString plang;       // empty: not chosen yet
    bool ppause = false; // pause on focus loss
    bool pcont = true;   // resume at the saved position
    int prate = 5;       // rate step, rate = (prate + 5) / 10
    bool pratea = false; // fast-playback warning acknowledged
    int pgain = 50;      // volume in percent
    int pcache = 2;      // network buffer in MB, 1..100
    int dlfrom = -1;     // night window start hour, -1 off
    int dltill = 0;      // night window end hour
    bool vlow = false;   // prefer the low-complexity file
    bool vhwd = false;
    bool vgpu = false; // OpenGL surface
    int vquality = 1;  // 1 High, 2 Medium, 3 Low
    QString adevice = "Default Output Device";
    int arate = 0;            // 0: the device's preferred rate
    QString asample = "Auto"; // Auto, Int16, Int32, Float, UInt8
    int amono = 0;            // non-zero: mix down to one channel
    int aamp = 0;             // volume factor is (aamp + 1) * gain

    // Not stored: true when the installed translation reads left to right.
    bool ltr = false;

private:
    void Defaults();
    QSqlQuery m_query; // reused for writes
};
