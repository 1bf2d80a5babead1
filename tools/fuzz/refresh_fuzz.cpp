// libFuzzer target for the course refresh answer: the body as the application
// server sends it, read by RefreshAnswer, and the course and user record it
// brings walked as the refresh and the course page use them.
#include <QByteArray>
#include <QJsonDocument>

#include "net/RefreshAnswer.h"
#include "tools/fuzz/FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const QByteArray body = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), int(size));
    const RefreshAnswer a = RefreshAnswer::Parse(body);
    FUZZ_CHECK(a.hasStamp || a.SyncToStore() == 0);
    FUZZ_CHECK(a.hasCourse || (a.info.isEmpty() && a.data.isEmpty()));
    FUZZ_CHECK(a.hasUserRecord || a.userRecord.isEmpty());
    if (a.hasCourse) {
        fuzz::WalkCourse(a.info, a.data, a.userRecord);
        // Stored as compact text and read back at the next opening.
        const QByteArray info = QJsonDocument(a.info).toJson(QJsonDocument::Compact);
        const QByteArray data = QJsonDocument(a.data).toJson(QJsonDocument::Compact);
        FUZZ_CHECK(fuzz::StoredInfoSettled(info));
        FUZZ_CHECK(fuzz::StoredDataSettled(data));
        FUZZ_CHECK(CourseModel::ParseData(data).size() == a.data.size());
    }
    return 0;
}
