/*
 * Keeps a test publisher's state in a folder of JSON, stamp and media files and reads them again
 * for each question, so an edit on disk shows in the next answer. An exam report changes user.json
 * or fails.json, and the later user record and remaining wait are computed from those two files.
 * Exams are found by scanning a course's data array. The mutex covers the upload number and each
 * read-change-write of a JSON file; readers take no lock and rely on files being replaced in one
 * step.
 */
#include "Publisher.h"

#include "Envelope.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <cmath>

namespace {

// A missing file and an empty file both return no bytes; `ok` is what tells them apart.
QByteArray ReadAll(const QString& path, bool* ok = nullptr) {
    QFile f(path);
    const bool opened = f.open(QIODevice::ReadOnly);
    if (ok) *ok = opened;
    return opened ? f.readAll() : QByteArray();
}

// QSaveFile writes to a temporary file that commit() renames over the target, so a reader without
// the lock sees the old or the new content, not half of it.
bool WriteAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(bytes);
    return f.commit();
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

Publisher::Publisher(const QString& root) : m_root(QDir(root).absolutePath()) {
    // Continue the numbering of uploads kept from earlier runs.
    const QStringList names = QDir(m_root + "/uploads").entryList({"*.bin"}, QDir::Files);
    // "000012-k3.bin" yields 12. A name that does not begin with a number yields 0 and leaves the
    // maximum as it is.
    for (const QString& n : names)
        m_uploadSeq = std::max(m_uploadSeq, n.section('-', 0, 0).toInt());
}

// Excluding '/' and a leading '.' keeps a name from leaving its folder: "..", "a/b" and hidden
// files all fail.
bool Publisher::PlainName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name[0] == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

QString Publisher::CourseDir(const std::string& lidHex, const std::string& cidHex) const {
    return m_root + "/" + Q(lidHex) + "/" + Q(cidHex);
}

std::optional<Publisher::Course> Publisher::ReadCourse(const std::string& lidHex,
                                                       const std::string& cidHex) const {
    // The ids become folder names, so their form is checked before a path is built from them.
    if (!IsHex24(lidHex) || !IsHex24(cidHex)) return std::nullopt;
    const QString dir = CourseDir(lidHex, cidHex);
    bool okInfo = false, okData = false;
    const QByteArray info = ReadAll(dir + "/info.json", &okInfo);
    const QByteArray data = ReadAll(dir + "/data.json", &okData);
    // Both documents must be readable. Content that is not valid JSON still gives a course, with
    // an empty object or array.
    if (!okInfo || !okData) return std::nullopt;
    Course c;
    c.info = QJsonDocument::fromJson(info).object();
    c.data = QJsonDocument::fromJson(data).array();
    bool okStamp = false;
    const QByteArray stamp = ReadAll(dir + "/stamp", &okStamp).trimmed();
    if (okStamp && !stamp.isEmpty()) {
        c.stamp = stamp.toLongLong();
    } else {
        // Editing the course documents changes the stamp by itself.
        c.stamp = std::max(QFileInfo(dir + "/info.json").lastModified().toMSecsSinceEpoch(),
                           QFileInfo(dir + "/data.json").lastModified().toMSecsSinceEpoch());
    }
    return c;
}

QJsonObject Publisher::UserRecord(const std::string& lidHex) const {
    QJsonObject rec = QJsonDocument::fromJson(ReadAll(m_root + "/" + Q(lidHex) + "/user.json")).object();
    // Callers can append to "exams" or send it on without checking: a missing file or a value of
    // another type becomes an empty array.
    if (!rec.value("exams").isArray()) rec.insert("exams", QJsonArray());
    return rec;
}

std::string Publisher::StoreUpload(int kind, const std::string& body) {
    std::lock_guard<std::mutex> hold(m_lock);
    // The number is raised under the lock, so two simultaneous reports get different names. Upload
    // 7 of kind 3 becomes "000007-k3.bin".
    const QString name = QString("%1-k%2.bin").arg(++m_uploadSeq, 6, 10, QChar('0')).arg(kind);
    WriteAll(m_root + "/uploads/" + name, QByteArray::fromStdString(body));
    return name.toStdString();
}

std::optional<QJsonObject> Publisher::FindExam(const std::string& lidHex, const std::string& cidHex,
                                               const std::string& examHex) const {
    const auto course = ReadCourse(lidHex, cidHex);
    if (!course) return std::nullopt;
    for (const QJsonValue& v : course->data) {
        const QJsonObject item = v.toObject();
        if (item.value("type").toString() == "exm" &&
            item.value("_id").toString().compare(Q(examHex), Qt::CaseInsensitive) == 0)
            return item;
    }
    return std::nullopt;
}

// Judges the attempt against the exam in the course data, so a report for an unknown course or
// exam changes nothing.
void Publisher::RecordExamReport(const Envelope& env) {
    const std::string lidHex = ToHex(env.lid);
    const std::string examHex = ToHex(env.ItemId());
    const auto exam = FindExam(lidHex, ToHex(env.cid), examHex);
    if (!exam) return;
    const int questions = exam->value("items").toArray().size();
    const QJsonObject settings = exam->value("exam").toObject();
    // The count of correct answers is the single byte after the item id; the cast keeps values
    // above 127 from turning negative.
    const int correct = static_cast<unsigned char>(env.payload[Envelope::idBytes]);
    // Rounded to the nearest whole percent: 2 of 3 gives 67 and passes a mark of 67. An exam
    // without questions gets -1 and cannot be passed.
    const long percent = questions ? std::lround(correct * 100.0 / questions) : -1;
    const bool passed = questions > 0 && percent >= settings.value("mark").toInt();

    // Held from the read to the write, or two reports at once could lose one result. UserRecord
    // takes no lock itself, so calling it below does not deadlock.
    std::lock_guard<std::mutex> hold(m_lock);
    const QString lidDir = m_root + "/" + Q(lidHex);
    if (passed) {
        QJsonObject rec = UserRecord(lidHex);
        QJsonArray exams = rec.value("exams").toArray();
        if (!exams.contains(Q(examHex))) exams.append(Q(examHex));
        rec.insert("exams", exams);
        WriteAll(lidDir + "/user.json", QJsonDocument(rec).toJson(QJsonDocument::Compact));
    } else if (settings.value("wait").toInt() > 0) {
        QJsonObject fails = QJsonDocument::fromJson(ReadAll(lidDir + "/fails.json")).object();
        // A later failure overwrites the time of the earlier one, so the wait starts again.
        fails.insert(Q(examHex), QDateTime::currentSecsSinceEpoch());
        WriteAll(lidDir + "/fails.json", QJsonDocument(fails).toJson(QJsonDocument::Compact));
    }
}

int64_t Publisher::RemainingWait(const std::string& lidHex, const std::string& examHex) const {
    if (!IsHex24(lidHex)) return 0;
    const QString lidDir = m_root + "/" + Q(lidHex);
    const QJsonValue failed =
        QJsonDocument::fromJson(ReadAll(lidDir + "/fails.json")).object().value(Q(examHex));
    // An exam with no recorded failure gives an undefined value here, hence no wait.
    if (!failed.isDouble()) return 0;
    // The start check names no course: look for the exam in every course of the library.
    for (const QString& cid : QDir(lidDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const auto exam = FindExam(lidHex, cid.toStdString(), examHex);
        if (!exam) continue;
        // "wait" is in minutes, the recorded time in seconds: a failure at 1000 with a wait of 10
        // ends at 1600, so at 1450 there are 150 seconds left. Once it is over, the result stays
        // at 0.
        const int64_t wait = exam->value("exam").toObject().value("wait").toInt() * 60LL;
        const int64_t left =
            static_cast<int64_t>(failed.toDouble()) + wait - QDateTime::currentSecsSinceEpoch();
        return std::max<int64_t>(0, left);
    }
    return 0;
}

std::optional<QString> Publisher::MediaFile(const std::string& lidHex, const std::string& cidHex,
                                            const std::string& name) const {
    if (!IsHex24(lidHex) || !IsHex24(cidHex) || !PlainName(name)) return std::nullopt;
    // These names pass the plain-name check but are the course's own documents, not media.
    if (name == "info.json" || name == "data.json" || name == "stamp") return std::nullopt;
    const QString path = CourseDir(lidHex, cidHex) + "/" + Q(name);
    if (!QFileInfo(path).isFile()) return std::nullopt;
    return path;
}

std::optional<QString> Publisher::Picture(const std::string& name) const {
    if (!PlainName(name)) return std::nullopt;
    const QString path = m_root + "/img/" + Q(name);
    if (!QFileInfo(path).isFile()) return std::nullopt;
    return path;
}

std::string Publisher::Version() const {
    const QJsonObject cfg = QJsonDocument::fromJson(ReadAll(m_root + "/server.json")).object();
    return cfg.value("version").toString("33-33").toStdString();
}
