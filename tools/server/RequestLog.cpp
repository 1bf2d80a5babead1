/*
 * Writes the two logs as whole lines, each built before m_lock is taken so that the lock covers
 * only file access. Open must run first; a log whose file is not open drops request entries but
 * sends diagnostics to standard error.
 */
#include "RequestLog.h"

#include <QDateTime>
#include <QJsonDocument>
#include <cstdio>

bool RequestLog::Open(const QString& requestsPath, const QString& diagPath) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_requests.setFileName(requestsPath);
    m_diag.setFileName(diagPath);
    // An empty path leaves that file closed and still counts as success.
    const bool ok = (requestsPath.isEmpty() || m_requests.open(QIODevice::Append | QIODevice::Unbuffered)) &&
                    (diagPath.isEmpty() || m_diag.open(QIODevice::Append | QIODevice::Unbuffered));
    return ok;
}

void RequestLog::Request(const QJsonObject& entry) {
    const QByteArray line = QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n';
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_requests.isOpen()) m_requests.write(line);
}

void RequestLog::Diag(const std::string& text) {
    const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' ' +
                            QByteArray::fromStdString(text) + '\n';
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_diag.isOpen())
        m_diag.write(line);
    else
        std::fwrite(line.constData(), 1, line.size(), stderr);
}

void RequestLog::Clear() {
    std::lock_guard<std::mutex> hold(m_lock);
    // Append mode makes the next entry start at offset 0 after the truncation.
    if (m_requests.isOpen()) m_requests.resize(0);
}

QByteArray RequestLog::Requests() {
    std::lock_guard<std::mutex> hold(m_lock);
    // A second handle reads from the start, as m_requests is open for appending only.
    QFile f(m_requests.fileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
