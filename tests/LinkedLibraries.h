#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>

// The dynamic section of an executable as readelf prints it (the libraries
// the system's loader maps before main() among it); empty when readelf fails.
inline QByteArray LinkedLibraries(const QString& executable) {
    QProcess readelf;
    readelf.start("readelf", {"-d", executable});
    if (!readelf.waitForFinished(10000) || readelf.exitCode() != 0) return {};
    return readelf.readAllStandardOutput();
}

// Whether that text names one of FFmpeg's libraries.
inline bool NamesMediaLibraries(const QByteArray& linked) {
    return linked.contains("libav") || linked.contains("libsw");
}
