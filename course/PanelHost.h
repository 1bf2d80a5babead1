#pragma once
// What the side panel and its pages ask of the main window. The window
// implements this interface (class MainWindow : public QFrame, public PanelHost) and
// hands itself to SidePanel; tests hand in a recording double. Every call comes
// from the GUI thread.
#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QString>

class QSqlError;
class ContentRow;
class MediaRow;

class PanelHost {
public:
    virtual ~PanelHost() = default;

    // Opens a course of the library (left release on a library row). The
    // window disables the side panel, refreshes the course and ends with
    // SidePanel::OpenCourse.
    virtual void Course(const QByteArray& lid, const QByteArray& cid) = 0;
    // The course page's back button calls it with code 0: stop playback, reset
    // the playback area and come back through SidePanel::ShowLibrary. While an
    // exam runs the window shows its "Exam Active." dialog instead.
    virtual void CloseCourse(int code, int number, const QString& text) = 0;
    // A left release on a content row: the window's routing (refusals, gate,
    // selection through ContentRow::SetSelected, then the overlay or the player).
    virtual void OpenRow(ContentRow* row) = 0;
    // A library row has no description yet (added, never opened): the window
    // asks the application server for it without opening the course, and the
    // library shows it when it arrives. Nothing happens offline.
    virtual void DescribeCourse(const QByteArray& lid, const QByteArray& cid) {
        Q_UNUSED(lid);
        Q_UNUSED(cid);
    }
    // The playback area goes back to its idle view (side panel switched to the
    // downloads or the settings page).
    virtual void ShowIdle() = 0;
    // Queues the row's file for download; low picks the low-complexity file.
    virtual void AddDownload(MediaRow* row, bool low) = 0;
    // Stops the row first when it plays, then removes both of its files.
    virtual void DeleteMediaFiles(MediaRow* row) = 0;
    // Called before a media file of a course is deleted: the download queue
    // stops writing it first (see DownloadsPage::ReleaseFile).
    virtual void ReleaseFile(const QString& path) { Q_UNUSED(path); }
    // false for "no error"; otherwise shows the database error dialog.
    virtual bool DbError(const QSqlError& error) = 0;

    // The shared large font: names are elided with its metrics.
    virtual QFont LargeFont() const = 0;
    // The icon table: "vid", "aud", "txt", "dls", "exm" (13 px), "uw", "ub",
    // "dw", "db" (15 px). A null pixmap for an unknown key.
    virtual QPixmap Icon(const QString& key) const = 0;

    // Builders the window can use for the two objects above.
    static QFont MakeLargeFont();
    static QHash<QString, QPixmap> MakeIconTable();
};
