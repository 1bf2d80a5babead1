#pragma once
// Checks the fuzz targets share: a broken rule aborts, so libFuzzer keeps the
// input as a crash file like any sanitizer finding.
#include <QDir>
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include "model/CourseModel.h"

#define FUZZ_CHECK(cond)                                                                                     \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);              \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

namespace fuzz {

// A description stored as compact text reads back as the same keys and values
// when it is stored and read again, so nothing drifts from one opening to the
// next. The check starts from the stored text: the first storage may settle
// choices of Qt's parser (which of two equal keys in one object stays), and
// keys are compared without their order (Qt sorts a key holding U+0000
// differently as a raw byte and escaped, with nothing lost either way).
inline bool StoredInfoSettled(const QByteArray& stored) {
    const QJsonObject once = CourseModel::ParseInfo(stored);
    const QJsonObject twice = CourseModel::ParseInfo(QJsonDocument(once).toJson(QJsonDocument::Compact));
    return once.toVariantMap() == twice.toVariantMap();
}
inline bool StoredDataSettled(const QByteArray& stored) {
    const QJsonArray once = CourseModel::ParseData(stored);
    const QJsonArray twice = CourseModel::ParseData(QJsonDocument(once).toJson(QJsonDocument::Compact));
    return once.toVariantList() == twice.toVariantList();
}

// What the course page and the refresh do with a course description: list the
// rows, pick the media files, build every path from server names, and the
// texts shown in rows. Paths must stay inside the course folder.
inline void WalkCourse(const QJsonObject& info, const QJsonArray& data, const QJsonObject& userRecord) {
    const QString folder = QStringLiteral("/courses/c1");
    const QString dataFolder = folder + QStringLiteral("/data/");

    for (const QString& name : CourseModel::ImageReferences(info, data)) {
        FUZZ_CHECK(CourseModel::IsSafeImageName(name));
        const QString path = CourseModel::ImagePath(folder, name);
        FUZZ_CHECK(path.startsWith(dataFolder));
        FUZZ_CHECK(QDir::cleanPath(path) == path);
    }

    const CourseListing list = CourseModel::List(data, userRecord, folder);
    FUZZ_CHECK(list.rows.size() <= data.size());
    QJsonObject record = userRecord;
    int lastNumber = 0;
    for (const CourseRow& row : list.rows) {
        FUZZ_CHECK(row.number > lastNumber);
        lastNumber = row.number;
        FUZZ_CHECK(row.id.size() == 12);
        FUZZ_CHECK(row.segment >= -1 && row.segment < list.segments.size());
        FUZZ_CHECK(row.gate >= -1 && row.gate < list.rows.size());
        for (bool low : {false, true}) {
            const MediaChoice c = CourseModel::ChooseMedia(row, low);
            FUZZ_CHECK(!c.fileName.isEmpty() && !c.fileName.contains(QLatin1Char('/')));
            const QString path = CourseModel::MediaPath(folder, row.id, c.low);
            FUZZ_CHECK(path.startsWith(folder + QLatin1Char('/')));
        }
        const QString img = CourseModel::ImagePath(folder, row.img);
        FUZZ_CHECK(img.isEmpty() || (img.startsWith(dataFolder) && QDir::cleanPath(img) == img));
        (void)CourseModel::DurationText(row.duration);
        for (const CourseChapter& ch : row.chapters)
            (void)CourseModel::DurationText(ch.time);
        (void)CourseModel::PlainText(row.desc);
        (void)CourseModel::HasDescription(row.desc);
        (void)CourseModel::HasDescription(row.text);
        if (row.kind == CourseRow::Exam) {
            FUZZ_CHECK(CourseModel::AddPassedExam(&record, row.id));
            FUZZ_CHECK(CourseModel::HasPassed(record, row.id));
        }
    }
    for (const CourseSegment& seg : list.segments)
        (void)CourseModel::HasDescription(seg.desc);
    (void)CourseModel::HasDescription(info.value(QLatin1String("desc")).toString());
}

} // namespace fuzz
