#pragma once
// The publisher folder: courses, user records, pictures, media files and the uploads
// received. Layout (see README.md):
//
//   server.json                 {"version": "m-l"}                    optional
//   img/<name>                  pictures served under "img/<name>"
//   <lid>/user.json             the library's user record, {"exams": [...]}
//   <lid>/fails.json            failed exam attempts, {"<exam id>": <epoch s>} (written here)
//   <lid>/<cid>/info.json       course info
//   <lid>/<cid>/data.json       course data
//   <lid>/<cid>/stamp           sync stamp in decimal; absent: newest mtime of info/data in ms
//   <lid>/<cid>/<file>          media files served by the content server
//   uploads/<n>-k<kind>.bin     report bodies as received (written here)
//
// <lid> and <cid> are 24 lower-case hex digits. Every name that comes from a request is
// checked to be one plain file name before it touches the disk.
//
// Called from every connection thread: reads are plain file reads; the writes (uploads,
// user record, failed attempts) hold m_lock.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

struct Envelope;

class Publisher {
public:
    explicit Publisher(const QString& root);

    struct Course {
        QJsonObject info;
        QJsonArray data;
        int64_t stamp = 0;
    };
    std::optional<Course> ReadCourse(const std::string& lidHex, const std::string& cidHex) const;
    QJsonObject UserRecord(const std::string& lidHex) const;

    // Stores a report body as received; returns the stored file's name.
    std::string StoreUpload(int kind, const std::string& body);
    // Keeps what an exam report means for the server: a pass joins the user record's
    // "exams", a failed attempt at an exam with a wait starts that wait.
    void RecordExamReport(const Envelope& env);
    // Seconds until the exam may be taken again (0: now).
    int64_t RemainingWait(const std::string& lidHex, const std::string& examHex) const;

    // Full path of a media file or picture, or nothing when it is missing or the name is
    // not a plain file name.
    std::optional<QString> MediaFile(const std::string& lidHex, const std::string& cidHex,
                                     const std::string& name) const;
    std::optional<QString> Picture(const std::string& name) const;
    std::string Version() const;

    // One path segment of letters, digits, '.', '_' and '-', not starting with '.'.
    static bool PlainName(const std::string& name);

private:
    QString CourseDir(const std::string& lidHex, const std::string& cidHex) const;
    std::optional<QJsonObject> FindExam(const std::string& lidHex, const std::string& cidHex,
                                        const std::string& examHex) const;

    QString m_root;
    std::mutex m_lock;   // serialises the writes below the root
    int m_uploadSeq = 0; // guarded by m_lock
};
