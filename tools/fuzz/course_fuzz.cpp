// libFuzzer target for the two course documents as stored and as the server
// sends them: the info object and the data array, read by the course model and
// walked the way the course page builds its rows. Input: info text, a zero
// byte, data text; without a zero byte both documents read the whole input.
// The info object doubles as the user record (its "exams" list).
#include <QByteArray>
#include <QJsonDocument>

#include "tools/fuzz/FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), int(size));
    const int zero = input.indexOf('\0');
    const QByteArray infoText = zero < 0 ? input : input.left(zero);
    const QByteArray dataText = zero < 0 ? input : input.mid(zero + 1);

    const QJsonObject info = CourseModel::ParseInfo(infoText);
    const QJsonArray data = CourseModel::ParseData(dataText);
    fuzz::WalkCourse(info, data, info);

    // The refresh stores the documents as compact JSON text; the next opening
    // must read back the same documents.
    const QByteArray storedInfo = QJsonDocument(info).toJson(QJsonDocument::Compact);
    const QByteArray storedData = QJsonDocument(data).toJson(QJsonDocument::Compact);
    FUZZ_CHECK(fuzz::StoredInfoSettled(storedInfo));
    FUZZ_CHECK(fuzz::StoredDataSettled(storedData));
    FUZZ_CHECK(CourseModel::ParseData(storedData).size() == data.size());
    return 0;
}
