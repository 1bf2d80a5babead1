#pragma once
#include <QByteArray>
#include <QWidget>

class DescriptionLabel;
class QLabel;
class QMenu;
class LibraryPage;
class PanelHost;

// One course of the library ("course"): its name and description. A left
// release opens the course through the window; a right release or a
// tap-and-hold opens the management menu. Disabled rows ignore both.
class LibraryRow : public QWidget {
    Q_OBJECT
public:
    // info is the course row's info text, parsed leniently.
    LibraryRow(PanelHost* win, LibraryPage* page, const QByteArray& lid, const QByteArray& cid, const QString& path,
            const QByteArray& info, QWidget* parent = nullptr);

    // Shows the management menu at a global position.
    void Menu(const QPoint& globalPos);
    // The menu's six entries, in order; the caller owns it.
    QMenu* BuildMenu();

    // The menu's actions.
    void SupportPage();
    void DownloadPage();
    void ShowStorage();
    void ChangeStorage();
    void AskDeleteFiles();
    void AskDeleteCourse();
    // The chosen folder becomes the storage folder (files are not moved);
    // false, with a notice, for a folder a course may not have.
    bool SetStorage(const QString& folder);
    // After the confirmations.
    bool DeleteFiles();
    void DeleteCourse();

    // A folder that "Delete Files" may remove: an absolute path that is not a
    // filesystem root, not the home folder and does not hold the home folder.
    static bool IsDeletableFolder(const QString& path);
    static QString SupportUrl(const QByteArray& lid, const QByteArray& cid);
    static QString DownloadUrl(const QByteArray& lid, const QByteArray& cid);

    QByteArray lid() const { return m_lid; }
    QByteArray cid() const { return m_cid; }
    QString path() const { return m_path; }
    QString nameKey() const { return m_nameKey; }
    QString descKey() const { return m_descKey; }
    // false while the row shows the course id in place of a missing name.
    bool described() const { return m_described; }
    QLabel* nameLabel() const { return m_name; }
    // Takes the description text first when the page has not done it yet.
    DescriptionLabel* descLabel() const;
    // Gives the description label its text (descriptions of rows out of view
    // wait until the page calls this).
    void Realize();

protected:
    bool event(QEvent* e) override;

private:
    PanelHost* m_win;
    LibraryPage* m_page;
    QByteArray m_lid;
    QByteArray m_cid;
    QString m_path;
    QString m_nameKey;
    QString m_descKey;
    bool m_described = false;
    QLabel* m_name;
    DescriptionLabel* m_desc;
};
