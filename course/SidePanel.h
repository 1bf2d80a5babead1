#pragma once
#include <QFrame>
#include <QJsonArray>
#include <QJsonObject>

#include <functional>

class CoursePage;
class LibraryPage;
class PanelPage;
class PanelHost;
class QVBoxLayout;

// The side panel ("side"): the column of pages beside (or under) the playback
// area, one page visible at a time. Order in the column: library, downloads,
// settings, course. The downloads and settings pages are made elsewhere and
// handed in with SetDownloads and SetSettings (or SetSettingsMaker: the
// settings page is then made when it is first shown); until then their
// buttons only reset the playback area.
//
// Wiring done here:
//   library "Scheduled Downloads" -> win ShowIdle, library hidden, downloads shown
//   library "Settings"            -> win ShowIdle, library and downloads hidden, settings shown
//   downloads back, settings back -> ShowLibrary
//   course back                   -> win CloseCourse(0, 0, "")
//   library changed (course added or deleted) -> ShowLibrary
// A page switch made with the keyboard on the panel leaves the keyboard on the
// new page (FocusPage).
class SidePanel : public QFrame {
    Q_OBJECT
public:
    // Builds the library and course pages and shows the library.
    explicit SidePanel(PanelHost* win, QWidget* parent = nullptr);

    // Hides every page and reloads the library, which shows itself (with the
    // how-to-add notice when the library is empty). Returns the reload's
    // result: true when at least one course is listed.
    bool ShowLibrary();
    // A course's description arrived: the library, when it is the page shown,
    // reloads so that its row shows the name; otherwise nothing changes.
    void RefreshLibrary();
    // Called by the window when a course's refresh completed: the library is
    // disabled and hidden, the course page built and shown.
    void OpenCourse(const QString& folder, const QJsonObject& info, const QJsonArray& data,
                    const QJsonObject& userRecord);

    // Back one page, as the shown page's back button: the course page closes
    // the course, the downloads and settings pages go to the library. False
    // on the library, which has no page behind it.
    bool Back();
    // Gives the keyboard to the shown page: its first row or control (after
    // the header), else its first header button.
    void FocusPage();

    // Hands in the downloads and settings pages (the panel becomes their
    // parent) and wires their back buttons.
    void SetDownloads(PanelPage* page);
    void SetSettings(PanelPage* page);
    // The settings page is made by make (with the panel as its parent) the
    // first time it is to show, and handed in as SetSettings does.
    void SetSettingsMaker(std::function<PanelPage*(QWidget* parent)> make);

    LibraryPage* library() const { return m_library; }
    CoursePage* coursePage() const { return m_course; }
    PanelPage* downloads() const { return m_downloads; }
    // Null until the settings page is handed in or made.
    PanelPage* settings() const { return m_settings; }

private:
    // Whether the keyboard is on the panel: a page switched from the keyboard
    // hands it on to the new page.
    bool HasKeyboard() const;
    void ShowDownloads();
    void ShowSettings();
    void HideAll();

    PanelHost* m_win;
    QVBoxLayout* m_layout;
    LibraryPage* m_library;
    PanelPage* m_downloads = nullptr;
    PanelPage* m_settings = nullptr;
    std::function<PanelPage*(QWidget* parent)> m_makeSettings;
    CoursePage* m_course;
};
