#pragma once
// Opening a course: asks the application server whether the course's description
// changed since the stored sync stamp, stores a new description, and fetches the
// pictures that the description names into the course's "data" folder. Without
// network the course opens from the stored description.
//
// Lives in the GUI thread and runs every statement there; requests go through the
// main window's shared QNetworkAccessManager and end as its replies' signals. The
// main window keeps the wait cursor and the disabled side panel from
// RefreshCourse until Refused or Opened.
#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVector>
#include <functional>

class QNetworkAccessManager;
class QSqlError;
class QSqlRecord;

// The course row as the opening read it (SELECT * FROM courses WHERE lid = ? AND
// cid = ?), with the stored user record of its library.
struct CourseRecord {
    QByteArray lid;
    QByteArray cid;
    QByteArray info; // stored JSON text of the info object
    QByteArray data; // stored JSON text of the data array
    QString path;    // storage folder
    qint64 sync = 0; // 0 for a course never refreshed
    QJsonObject userRecord;

    // Reads the columns of a courses row and loads its library's user record.
    static CourseRecord FromRecord(const QSqlRecord& row);
    // Reads the courses row of (lid, cid) into *out. false when there is no
    // such row, or when the query failed: then *error (when given) holds the
    // database's error, otherwise it stays of type NoError. GUI thread.
    static bool Load(const QByteArray& lid, const QByteArray& cid, CourseRecord* out,
                     QSqlError* error = nullptr);
};

// What a completed opening hands to the main window.
struct CourseOpening {
    QByteArray lid;
    QByteArray cid;
    QString folder;     // the storage folder (its "data" sub-folder exists when it could be made)
    QString remoteBase; // for the media engine and the download worker
    QString title;      // "info"."name"
    QJsonObject info;
    QJsonArray data;
    QJsonObject userRecord;
    bool answered = false; // false: no answer came, the stored description is shown
};
Q_DECLARE_METATYPE(CourseOpening)

class CourseRefresh : public QObject {
    Q_OBJECT
public:
    explicit CourseRefresh(QNetworkAccessManager* network, QObject* parent = nullptr);

    // Posts the course refresh (kind 11 with the stored sync). ApplyRefresh runs
    // when the reply ends; nothing happens before.
    void RefreshCourse(const CourseRecord& row);

    // Applies an answer and completes the opening. status is the HTTP status (0
    // when none came back), failed whether the reply ended with a network error,
    // body its body. Called by RefreshCourse's reply, and directly by tests.
    void ApplyRefresh(int status, bool failed, const QByteArray& body, const CourseRecord& row);

    // Asks for the description of a course that was added to the library but
    // never opened, with the same request as an opening, and stores the answer
    // the same way (info, data, sync, user record, pictures) without opening
    // anything. Described follows a stored answer; a failed or refused request
    // leaves the row as it was, and so does an answer for a course that was
    // removed from the library while the request ran: it writes nothing at all.
    void Describe(const CourseRecord& row);

    // Makes sure that the picture name exists in folder/data, then calls done
    // (always exactly once, also when the fetch fails). Names that would leave
    // the "data" folder are refused: nothing is requested or written.
    void FetchImage(const QString& folder, const QString& name, std::function<void()> done = {});

    // Fetches every picture that an item array names (CourseModel::ImageNames).
    void Images(const QString& folder, const QJsonArray& items);

    // Picture requests still running.
    int pendingImages() const { return m_pending.size(); }

Q_SIGNALS:
    // The server answered with a status of 300 or more: the opening is over,
    // nothing was stored, and the status is the error code to show (550 is the
    // update demand).
    void Refused(int code);
    // The description is settled: the main window hands the folder and remote base
    // to the media engine, builds the course page and ends the wait state. Emitted
    // before any picture is fetched.
    void Opened(const CourseOpening& opening);
    // The course picture is in place (or could not be fetched): name is
    // "info"."img" (empty when none or refused), dataFolder the folder holding
    // it, (lid, cid) the course it belongs to. It may come long after Opened,
    // when the user has gone on to another course.
    void CoverReady(const QString& name, const QString& dataFolder, const QByteArray& lid,
                    const QByteArray& cid);
    // The opening's last step (the "last" column) is done; pictures may still run.
    void Finished();
    // The last running picture request has ended.
    void ImagesIdle();
    // Describe stored the course's description.
    void Described(const QByteArray& lid, const QByteArray& cid);

private:
    void ImageDone(const QString& target);
    // Stores a 2xx answer: a new description (also into o) and the user record.
    void StoreAnswer(const QByteArray& body, const CourseRecord& row, CourseOpening* o);

    QNetworkAccessManager* m_network;
    // file being fetched -> the done actions waiting for it; a name asked for
    // twice while its request runs is fetched once
    QHash<QString, QVector<std::function<void()>>> m_pending;
};
