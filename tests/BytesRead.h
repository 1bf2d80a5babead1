#pragma once
#include <QFile>
#include <QRegularExpression>

// Bytes this process has read through read() and its kin so far, all threads
// ("rchar" of /proc/self/io): a file read in full shows as its size.
inline qint64 BytesRead() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^rchar: (\\d+)$"), QRegularExpression::MultilineOption)
            .match(QString::fromLatin1(io.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}
