#include "net/CourseRefresh.h"
#include "net/BoundedBody.h"

#include "model/CourseModel.h"
#include "net/AppServer.h"
#include "net/ClientIdentity.h"
#include "net/Envelope.h"
#include "net/RefreshAnswer.h"
#include "net/UploadQueue.h"
#include "net/UserRecords.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

CourseRecord CourseRecord::FromRecord(const QSqlRecord& row) {
    CourseRecord r;
    r.lid = row.value(QStringLiteral("lid")).toByteArray();
    r.cid = row.value(QStringLiteral("cid")).toByteArray();
    r.info = row.value(QStringLiteral("info")).toByteArray();
    r.data = row.value(QStringLiteral("data")).toByteArray();
    r.path = row.value(QStringLiteral("path")).toString();
    r.sync = row.value(QStringLiteral("sync")).toLongLong();
    r.userRecord = UserRecords::Load(r.lid);
    return r;
}

bool CourseRecord::Load(const QByteArray& lid, const QByteArray& cid, CourseRecord* out, QSqlError* error) {
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("SELECT * FROM courses WHERE lid = ? AND cid = ?"));
    q.addBindValue(lid);
    q.addBindValue(cid);
    if (!q.exec()) {
        if (error) *error = q.lastError();
        return false;
    }
    if (error) *error = QSqlError();
    if (!q.next()) return false;
    *out = FromRecord(q.record());
    return true;
}

namespace {

// The storage folder is where pictures are written; only an absolute path names
// one (an empty or relative path would land in the working folder).
bool UsableFolder(const QString& folder) {
    return !folder.isEmpty() && QDir::isAbsolutePath(folder);
}

QByteArray Compact(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
QByteArray Compact(const QJsonArray& a) {
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

} // namespace

CourseRefresh::CourseRefresh(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_network(network) {
    qRegisterMetaType<CourseOpening>();
}

void CourseRefresh::RefreshCourse(const CourseRecord& row) {
    const QByteArray body = Envelope::CourseRefresh(ClientIdentity::Get(), row.lid, row.cid, row.sync);
    QNetworkReply* reply = AppServer::PostEnvelope(m_network, body);
    const BoundedBody* answerBody = BoundedBody::Attach(reply, BoundedBody::documentCap);
    connect(reply, &QNetworkReply::finished, this, [this, reply, row, answerBody] {
        // An answer beyond any course document's size ends like a cut connection.
        const bool failed = reply->error() != QNetworkReply::NoError;
        const QByteArray answer = failed ? QByteArray() : answerBody->body();
        const int status = AppServer::Status(reply);
        reply->deleteLater();
        ApplyRefresh(status, failed, answer, row);
    });
}

void CourseRefresh::ApplyRefresh(int status, bool failed, const QByteArray& body, const CourseRecord& row) {
    const qint64 began = QDateTime::currentMSecsSinceEpoch();

    // A refusal ends the opening with the status as the error code; nothing is stored.
    if (status >= 300) {
        Q_EMIT Refused(status);
        return;
    }

    CourseOpening o;
    o.lid = row.lid;
    o.cid = row.cid;
    o.info = CourseModel::ParseInfo(row.info);
    o.data = CourseModel::ParseData(row.data);
    o.userRecord = row.userRecord;
    o.folder = row.path;
    if (UsableFolder(o.folder)) QDir(o.folder).mkpath(QStringLiteral("data"));

    // Without an answer (no network, time-out, refused or cut connection) the
    // stored description stands and sync keeps its value.
    if (!failed) {
        o.answered = true;
        StoreAnswer(body, row, &o);
    }

    o.remoteBase = AppServer::RemoteBase(row.lid, row.cid);
    o.title = o.info.value(QLatin1String("name")).toString();
    Q_EMIT Opened(o);

    const QString cover = o.info.value(QLatin1String("img")).toString();
    const bool usable = UsableFolder(o.folder);
    const QString shown = usable && CourseModel::IsSafeImageName(cover) ? cover : QString();
    const QString dataFolder = usable ? QDir(o.folder).filePath(QStringLiteral("data")) : QString();
    FetchImage(o.folder, shown, [this, shown, dataFolder, lid = row.lid, cid = row.cid] {
        Q_EMIT CoverReady(shown, dataFolder, lid, cid);
    });
    Images(o.folder, o.data);

    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("UPDATE courses SET last = ? WHERE lid = ? AND cid = ?"));
    q.addBindValue(began);
    q.addBindValue(row.lid);
    q.addBindValue(row.cid);
    q.exec();
    Q_EMIT Finished();
}

void CourseRefresh::StoreAnswer(const QByteArray& body, const CourseRecord& row, CourseOpening* o) {
    const RefreshAnswer answer = RefreshAnswer::Parse(body);
    if (answer.hasCourse) {
        QSqlQuery q(QSqlDatabase::database());
        q.prepare(QStringLiteral("UPDATE courses SET info=?, data=?, sync=? WHERE lid = ? AND cid = ?"));
        q.addBindValue(Compact(answer.info));
        q.addBindValue(Compact(answer.data));
        q.addBindValue(answer.SyncToStore());
        q.addBindValue(row.lid);
        q.addBindValue(row.cid);
        q.exec(); // a failed write leaves the stored row; the new description still shows
        o->info = answer.info;
        o->data = answer.data;
    }
    // An answer without the user record keeps the stored one.
    if (answer.hasUserRecord) {
        o->userRecord = answer.userRecord;
        // A pass whose report the server has not taken yet is not in its
        // record: the stored pass stays until the report goes out, so the rows
        // the exam opened stay open.
        const QJsonObject stored = UserRecords::Load(row.lid);
        for (const QByteArray& exam : UploadQueue::QueuedExams(row.lid))
            if (CourseModel::HasPassed(stored, exam)) CourseModel::AddPassedExam(&o->userRecord, exam);
        UserRecords::Store(row.lid, o->userRecord);
    }
}

void CourseRefresh::Describe(const CourseRecord& row) {
    const QByteArray body = Envelope::CourseRefresh(ClientIdentity::Get(), row.lid, row.cid, row.sync);
    QNetworkReply* reply = AppServer::PostEnvelope(m_network, body);
    const BoundedBody* answerBody = BoundedBody::Attach(reply, BoundedBody::documentCap);
    connect(reply, &QNetworkReply::finished, this, [this, reply, row, answerBody] {
        reply->deleteLater();
        if (!AppServer::Accepted(reply)) return;
        // The course may have left the library while the answer was on its
        // way: then neither its library's user record nor its folder is touched.
        CourseRecord current;
        if (!CourseRecord::Load(row.lid, row.cid, &current)) return;
        CourseOpening o;
        o.info = CourseModel::ParseInfo(row.info);
        o.data = CourseModel::ParseData(row.data);
        StoreAnswer(answerBody->body(), row, &o);
        // The pictures the library and the course page will show, in the
        // storage folder the course has now.
        if (UsableFolder(current.path)) {
            QDir(current.path).mkpath(QStringLiteral("data"));
            const QString cover = o.info.value(QLatin1String("img")).toString();
            FetchImage(current.path, cover);
            Images(current.path, o.data);
        }
        Q_EMIT Described(row.lid, row.cid);
    });
}

void CourseRefresh::FetchImage(const QString& folder, const QString& name, std::function<void()> done) {
    if (!done) done = [] {};
    if (name.isEmpty() || !CourseModel::IsSafeImageName(name) || !UsableFolder(folder)) {
        done();
        return;
    }
    const QString target = CourseModel::ImagePath(folder, name);
    if (QFileInfo::exists(target)) {
        done();
        return;
    }
    auto waiting = m_pending.find(target);
    if (waiting != m_pending.end()) {
        waiting->append(std::move(done));
        return;
    }
    m_pending.insert(target, {std::move(done)});

    QNetworkReply* reply = m_network->get(AppServer::Request(AppServer::ImageUrl(name), m_network));
    const BoundedBody* picture = BoundedBody::Attach(reply, BoundedBody::pictureCap);
    connect(reply, &QNetworkReply::finished, this, [this, reply, target, picture] {
        reply->deleteLater();
        // Only a whole 2xx body within the picture cap is a picture; anything else
        // leaves no file, so a later opening asks again. The file appears complete
        // or not at all.
        if (AppServer::Accepted(reply)) {
            QSaveFile file(target);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(picture->body());
                file.commit();
            }
        }
        ImageDone(target);
    });
}

void CourseRefresh::ImageDone(const QString& target) {
    const QVector<std::function<void()>> actions = m_pending.take(target);
    for (const auto& done : actions)
        done();
    if (m_pending.isEmpty()) Q_EMIT ImagesIdle();
}

void CourseRefresh::Images(const QString& folder, const QJsonArray& items) {
    for (const QString& name : CourseModel::ImageNames(items))
        FetchImage(folder, name);
}
