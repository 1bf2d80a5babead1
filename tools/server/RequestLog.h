#pragma once
// Two logs: the request log that tests read (one JSON object per line, written before the
// answer leaves) and the server's own diagnostic log (plain text lines).
//
// Called from every connection thread; the files are guarded by m_lock.

#include <QFile>
#include <QJsonObject>
#include <mutex>
#include <string>

class RequestLog {
public:
    bool Open(const QString& requestsPath, const QString& diagPath);
    void Request(const QJsonObject& entry);
    void Diag(const std::string& line);
    // Empties the request log (the control endpoint's reset).
    void Clear();
    QByteArray Requests();

private:
    std::mutex m_lock;
    QFile m_requests; // guarded by m_lock
    QFile m_diag;     // guarded by m_lock
};
