#pragma once
#include <QByteArray>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class MessageDialog;

// The body of the "Add Course" dialog: a course link of the publisher's web
// site, or the library id and the course id (24 hexadecimal digits each), and
// the storage folder (by default a folder named after the course id under the
// user's videos folder). "Add" stores the course with an empty description
// and last = now; its first opening fetches the description. Invalid input
// is explained in the dialog, which stays open, and nothing is stored.
class AddCourseForm : public QWidget {
    Q_OBJECT
public:
    // Result of Store.
    enum Result { Ok = 0, NoCourse, BadLink, BadIds, BadFolder, FolderFailed, Exists, DbFailed };

    explicit AddCourseForm(QWidget* parent = nullptr);

    // Builds the dialog over parent and opens it without blocking.
    static AddCourseForm* Open(QWidget* parent);

    // (library id, course id) from a link of the publisher's web site whose
    // path and fragment hold exactly two ids of 24 hexadecimal digits, the
    // library id first ("https://<site>/en/<lid>/<cid>",
    // "https://<site>/en/<lid>/download/#<cid>"). false for anything else.
    static bool ParseLink(const QString& link, QByteArray* lid, QByteArray* cid);
    // <videos folder>/<application name>[/<course id in hex>].
    static QString DefaultFolder(const QByteArray& cid = {});
    // Checks the folder (absolute, not a root, not the home folder or above
    // it), creates it, refuses a course already in the library and runs the
    // REPLACE statement with info "{}" and last = now. error gets the
    // database's text for DbFailed.
    static Result Store(const QByteArray& lid, const QByteArray& cid, const QString& folder,
                        QString* error = nullptr);

    // Validates the fields and stores; on success emits Added and closes the
    // dialog, otherwise shows the reason and returns it.
    Result Submit();
    // The text that Submit shows for a result.
    QString Message(Result result, const QString& detail = {}) const;

    QLineEdit* linkField() const { return m_link; }
    QLineEdit* lidField() const { return m_lid; }
    QLineEdit* cidField() const { return m_cid; }
    QLineEdit* folderField() const { return m_folder; }
    QLabel* errorLabel() const { return m_error; }
    QPushButton* addButton() const { return m_add; }

Q_SIGNALS:
    // The course is in the library.
    void Added();

private:
    // The default folder follows the ids until the user edits the folder.
    void IdsChanged();
    bool Ids(QByteArray* lid, QByteArray* cid, Result* why) const;
    void Choose();

    QLineEdit* m_link;
    QLineEdit* m_lid;
    QLineEdit* m_cid;
    QLineEdit* m_folder;
    QLabel* m_error;
    QPushButton* m_add = nullptr;
    MessageDialog* m_dialog = nullptr;
    bool m_folderEdited = false;
};
