#pragma once
#include "course/SearchPane.h"

#include <QVector>

class IconButton;
class QTimer;
class QVBoxLayout;
class LibraryRow;
class PanelHost;

// The library page: one LibraryRow row per stored course, newest-opened first.
// Header: title, search, "Scheduled Downloads", "Settings" (wired by SidePanel)
// and "Add Course". While the library is empty a notice takes the list's
// place and tells how to add a course.
class LibraryPage : public SearchPane {
    Q_OBJECT
public:
    explicit LibraryPage(PanelHost* win, QWidget* parent = nullptr);

    // Rebuilds the list from the database. true when at least one row was
    // built; the page then shows itself and is enabled. With an empty library
    // the page shows its notice and returns false; a failed query goes to
    // the window's database error and leaves the page hidden.
    bool Reload();
    void Search(const QString& text) override;

    // Opens the dialog that adds a course.
    void AddCourse();
    // A course was deleted: the side panel shows the library again one
    // millisecond later (after the menu and the dialog have gone).
    void ScheduleReload();

    IconButton* downloadsButton() const { return m_downloads; }
    IconButton* settingsButton() const { return m_settings; }
    IconButton* addButton() const { return m_add; }
    QVBoxLayout* listLayout() const { return m_list; }

    // Gives the descriptions in or near the visible part of the list their
    // text. The others get it in short slices while the event loop is idle.
    void RealizeVisible();

Q_SIGNALS:
    // The library's rows changed (a course added or deleted).
    void Changed();

private:
    void ShowNotice();
    void RealizeSlice();

    QVector<LibraryRow*> m_rows;
    int m_nextReal = 0; // m_rows before it have their descriptions
    QTimer* m_idle;
    PanelHost* m_win;
    IconButton* m_downloads;
    IconButton* m_settings;
    IconButton* m_add;
    QVBoxLayout* m_list = nullptr;
};
