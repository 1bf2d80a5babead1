/*
 * Mirrors the configs table in plain fields that the rest of the process reads without a query.
 * Load() lays the stored rows over the defaults and then forces two of the values into range;
 * Write() sends single changes back through one reused query. StoredGpu() stands apart: it needs
 * neither the record nor the default connection.
 */
#include "store/Settings.h"

#include "store/AppGlobals.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QVariant>

namespace {
Settings* g_instance = nullptr;

// Stored integers are decimal text; anything unparsable counts as 0.
int ToInt(const QByteArray& val) {
    // Blanks around the number are allowed: " 12 " gives 12, while "1.5" and values beyond the int
    // range give 0.
    bool ok = false;
    const int n = val.trimmed().toInt(&ok, 10);
    return ok ? n : 0;
}
} // namespace

// m_query is tied to the default connection here, so the database must be opened before the record
// is built.
Settings::Settings() : m_query(QSqlDatabase::database()) {
    Load();
}

Settings* Settings::instance() {
    return g_instance;
}

// Keeps the bare pointer only; the caller still owns the record and must keep it alive while it is
// in use.
void Settings::setInstance(Settings* s) {
    g_instance = s;
}

// vgpu keeps the user's choice even when this process cannot follow it: a stored 1 with
// openGLAvailable false gives false here.
bool Settings::GpuSurface() const {
    return vgpu && openGLAvailable;
}

bool Settings::StoredGpu(const QString& path) {
    if (!QFileInfo(path).isFile()) return false;
    const QString name = QStringLiteral("stored-gpu");
    bool gpu = false;
    {
        // db and q live in this inner scope because removeDatabase() needs every object using the
        // connection to be gone.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT val FROM configs WHERE key='vgpu'")) && q.next())
                gpu = ToInt(q.value(0).toByteArray()) != 0;
        }
    }
    QSqlDatabase::removeDatabase(name);
    return gpu;
}

// The constructor runs this through Load(), so these values override the initialisers in the
// header; change both together. ltr is left alone because no row holds it.
void Settings::Defaults() {
    plang.clear();
    ppause = false;
    pcont = true;
    prate = 5;
    pratea = false;
    pgain = 50;
    pcache = 2;
    dlfrom = -1;
    dltill = 0;
    vlow = false;
    vhwd = false;
    vgpu = false;
    vquality = 1;
    adevice = QStringLiteral("Default Output Device");
    arate = 0;
    asample = QStringLiteral("Auto");
    amono = 0;
    aamp = 0;
}

void Settings::Load() {
    Defaults();
    QSqlQuery q(QSqlDatabase::database());
    // On failure the defaults stand, and they already lie within the ranges enforced at the end.
    if (!q.exec(QStringLiteral("SELECT * FROM configs"))) return;
    // Columns are found by name, so their order in the table does not matter. Rows with a key not
    // listed below, such as ver, are passed over.
    const int keyCol = q.record().indexOf(QStringLiteral("key"));
    const int valCol = q.record().indexOf(QStringLiteral("val"));
    if (keyCol < 0 || valCol < 0) return;
    while (q.next()) {
        const QString key = q.value(keyCol).toString();
        const QByteArray val = q.value(valCol).toByteArray();
        const QString text = QString::fromUtf8(val);
        const int n = ToInt(val);
        if (key == QLatin1String("plang"))
            plang = text;
        else if (key == QLatin1String("ppause"))
            ppause = n != 0;
        else if (key == QLatin1String("pcont"))
            pcont = n != 0;
        else if (key == QLatin1String("prate"))
            prate = n;
        else if (key == QLatin1String("pratea"))
            pratea = n != 0;
        else if (key == QLatin1String("pgain"))
            pgain = n;
        else if (key == QLatin1String("pcache"))
            pcache = n;
        else if (key == QLatin1String("dlfrom"))
            dlfrom = n;
        else if (key == QLatin1String("dltill"))
            dltill = n;
        else if (key == QLatin1String("vlow"))
            vlow = n != 0;
        else if (key == QLatin1String("vhwd"))
            vhwd = n != 0;
        else if (key == QLatin1String("vgpu"))
            vgpu = n != 0;
        else if (key == QLatin1String("vquality"))
            vquality = n;
        else if (key == QLatin1String("adevice"))
            adevice = text;
        else if (key == QLatin1String("arate"))
            arate = n;
        else if (key == QLatin1String("asample"))
            asample = text;
        else if (key == QLatin1String("amono"))
            amono = n;
        else if (key == QLatin1String("aamp"))
            aamp = n;
    }
    // A stored 7 becomes 3, and 0 or a negative number becomes 1. In the same way pcache 250
    // becomes 100, and unparsable text, read as 0, becomes 1.
    vquality = qMin(vquality, 3);
    if (vquality < 2) vquality = 1;
    pcache = qMin(pcache, 100);
    if (pcache < 2) pcache = 1;
}

// Changes only the row. The matching field is the caller's to set, as SetLanguage() does;
// otherwise the record keeps the old value until the next Load().
void Settings::Write(const QString& key, const QByteArray& value) {
    m_query.prepare(QStringLiteral("REPLACE INTO configs (key, val) VALUES (?, ?)"));
    m_query.addBindValue(key);
    m_query.addBindValue(value);
    m_query.exec();
}

void Settings::Write(const QString& key, qint64 n) {
    Write(key, QByteArray::number(n));
}

void Settings::SetLanguage(const QString& name) {
    plang = name;
    Write(QStringLiteral("plang"), name.toUtf8());
}
