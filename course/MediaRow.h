#pragma once
#include "course/ContentRow.h"

class QMenu;

// A video or audio row; what a play request carries to the media engine
// (item id, name, duration, sizes, content-server numbers, picture, audio
// flag and chapters, all in row(), and the storage folder). A right release
// or a tap-and-hold opens its menu: "Add to Download List" while the file is
// not complete, "Delete File" while it exists. Disabled rows ignore both.
class MediaRow : public ContentRow {
    Q_OBJECT
public:
    MediaRow(PanelHost* win, const CourseRow& row, SegmentView* segment, ExamRow* gate, const QString& folder,
           QWidget* parent = nullptr);

    bool audio() const { return m_row.audio; }
    QString folder() const { return m_folder; }
    // The file the menu works on: the low-complexity one when vlow is set and
    // it exists on the server ("size"[1] not 0).
    MediaChoice Choice() const;
    QString FilePath() const;

    void Menu(const QPoint& globalPos);
    // The entries for the file's state now; the caller owns the menu.
    QMenu* BuildMenu();
    // Confirmation, then the window deletes both files.
    void AskDelete();

protected:
    bool event(QEvent* e) override;

private:
    QString m_folder;
};
