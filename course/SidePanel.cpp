/*
 * Switches the panel between its pages by hiding some and showing others in one shared layout. The
 * library is the home page: the back buttons of the downloads and settings pages and the library's
 * own change signal lead to ShowLibrary, while leaving a course goes through the window's
 * CloseCourse. Page switches that can start from the keyboard record HasKeyboard before hiding
 * anything and call FocusPage afterwards. The downloads and settings pages may be null, so code
 * that touches them checks first.
 */
#include "course/SidePanel.h"

#include "widgets/IconButton.h"
#include "widgets/FocusRing.h"
#include "course/CoursePage.h"
#include "course/LibraryPage.h"
#include "course/PanelHost.h"
#include "store/Settings.h"

#include <QApplication>
#include <QVBoxLayout>

#include <utility>

SidePanel::SidePanel(PanelHost* win, QWidget* parent) : QFrame(parent), m_win(win) {
    setObjectName(QStringLiteral("side"));
    setFixedWidth(350);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    const Settings* s = Settings::instance();
    // Without a Settings instance the panel falls back to left-to-right.
    setLayoutDirection(!s || s->ltr ? Qt::LeftToRight : Qt::RightToLeft);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_library = new LibraryPage(win, this);
    m_course = new CoursePage(win, this);
    m_layout->addWidget(m_library);
    m_layout->addWidget(m_course);

    connect(m_library->downloadsButton(), &QPushButton::clicked, this, &SidePanel::ShowDownloads);
    connect(m_library->settingsButton(), &QPushButton::clicked, this, &SidePanel::ShowSettings);
    connect(m_library, &LibraryPage::Changed, this, [this] { ShowLibrary(); });
    connect(m_course->backButton(), &QPushButton::clicked, this,
            [this] { m_win->CloseCourse(0, 0, QString()); });

    ShowLibrary();
}

void SidePanel::HideAll() {
    m_library->hide();
    m_course->hide();
    if (m_downloads) m_downloads->hide();
    if (m_settings) m_settings->hide();
}

bool SidePanel::ShowLibrary() {
    // Has to be read before HideAll: hiding the page that holds the focused widget takes the focus
    // away, and the answer would then be lost.
    const bool keyboard = HasKeyboard();
    HideAll();
    const bool listed = m_library->Reload();
    if (keyboard) FocusPage();
    return listed;
}

// isAncestorOf is false for the widget itself, so only focus on a descendant of the panel counts.
bool SidePanel::HasKeyboard() const {
    QWidget* focused = QApplication::focusWidget();
    return focused && isAncestorOf(focused);
}

bool SidePanel::Back() {
    if (m_course->isVisible()) {
        m_win->CloseCourse(0, 0, QString());
        return true;
    }
    if ((m_downloads && m_downloads->isVisible()) || (m_settings && m_settings->isVisible())) {
        ShowLibrary();
        return true;
    }
    return false;
}

void SidePanel::FocusPage() {
    // The casts give the list a single element type. Null and hidden pages are passed over, and
    // the first visible one ends the search.
    for (PanelPage* page :
         {static_cast<PanelPage*>(m_library), m_downloads, m_settings, static_cast<PanelPage*>(m_course)}) {
        if (!page || !page->isVisible()) continue;
        // The content is tried first so that the focus lands on a row or control; the whole page,
        // header included, is the fallback when the content has nothing to focus.
        if (!FocusRing::FocusFirstIn(page->content())) FocusRing::FocusFirstIn(page);
        return;
    }
}

void SidePanel::RefreshLibrary() {
    // A library that OpenCourse has disabled is about to be hidden, so it is not reloaded even
    // while it is still visible.
    if (m_library->isVisible() && m_library->isEnabled()) m_library->Reload();
}

void SidePanel::OpenCourse(const QString& folder, const QJsonObject& info, const QJsonArray& data,
                       const QJsonObject& userRecord) {
    // Disabling comes before processEvents because that call can deliver waiting clicks and keys;
    // the library's rows then no longer react to them while the course is opening.
    m_library->setEnabled(false);
    QApplication::processEvents();
    m_library->hide();
    if (m_settings) m_settings->hide();
    if (m_downloads) m_downloads->hide();
    m_course->Load(folder, info, data, userRecord);
}

void SidePanel::SetDownloads(PanelPage* page) {
    m_downloads = page;
    // Hidden before insertion, since a layout shows a child added to a visible parent unless it
    // was explicitly hidden.
    page->hide();
    m_layout->insertWidget(1, page);
    connect(page->backButton(), &QPushButton::clicked, this, [this] { ShowLibrary(); });
}

void SidePanel::SetSettings(PanelPage* page) {
    m_settings = page;
    page->hide();
    // The library holds index 0. With downloads at 1, settings goes to 2; without it, settings
    // takes 1, and a later SetDownloads inserts at 1 and pushes it to 2. The course page stays
    // last either way.
    m_layout->insertWidget(m_downloads ? 2 : 1, page);
    connect(page->backButton(), &QPushButton::clicked, this, [this] { ShowLibrary(); });
}

void SidePanel::SetSettingsMaker(std::function<PanelPage*(QWidget* parent)> make) {
    m_makeSettings = std::move(make);
}

void SidePanel::ShowDownloads() {
    const bool keyboard = HasKeyboard();
    m_win->ShowIdle();
    m_library->hide();
    if (m_downloads)
        m_downloads->show();
    else
        m_library->show(); // nothing to switch to yet
    if (keyboard) FocusPage();
}

void SidePanel::ShowSettings() {
    const bool keyboard = HasKeyboard();
    // The exchange empties m_makeSettings before the maker runs, so the maker is used at most
    // once, even if it leads back here.
    if (!m_settings && m_makeSettings) SetSettings(std::exchange(m_makeSettings, nullptr)(this));
    m_win->ShowIdle();
    m_library->hide();
    if (m_downloads) m_downloads->hide();
    if (m_settings)
        m_settings->show();
    else
        m_library->show();
    if (keyboard) FocusPage();
}
