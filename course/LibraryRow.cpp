/*
 * Shows one stored course as a name and a description, and carries out what the user asks of it. A
 * click or key press opens the course through the window; a right click or a long press opens a
 * menu whose actions call the row's own methods. Those methods work on the course's ids and
 * storage path, which the row keeps, and report database errors to the window. Deleting files and
 * deleting the course are separate: the first leaves the database entry, the second leaves the
 * files on disk.
 */
#include "course/LibraryRow.h"
#include "widgets/AccessibleControl.h"

#include "course/ConfinedDocument.h"
#include "course/DescriptionLabel.h"
#include "widgets/MessageDialog.h"
#include "model/CourseModel.h"
#include "course/LibraryPage.h"
#include "course/PanelHost.h"
#include "platform/Platform.h"
#include "store/AppGlobals.h"
#include "store/CourseTable.h"
#include "store/Settings.h"
#include "widgets/MenuPopup.h"
#include "widgets/ToolTipText.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSqlError>
#include <QTapAndHoldGesture>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {
// Without a Settings instance the direction counts as left to right.
bool Ltr() {
    const Settings* s = Settings::instance();
    return !s || s->ltr;
}

// An invisible direction mark. Placed before a name it is the first strong character, so the line
// takes the interface's direction even when the name is in a script of the other one.
QString Mark() {
    return Ltr() ? QStringLiteral("\u200E") : QStringLiteral("\u200F");
}

QString Hex(const QByteArray& id) {
    return QString::fromLatin1(id.toHex());
}

// The path as the filesystem resolves it (links followed) when it exists.
QString Resolved(const QString& path) {
    // canonicalFilePath is empty for a path that does not exist; such a path is only tidied as
    // text, with no links followed.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}
} // namespace

LibraryRow::LibraryRow(PanelHost* win, LibraryPage* page, const QByteArray& lid, const QByteArray& cid,
                       const QString& path, const QByteArray& info, QWidget* parent)
    : QWidget(parent), m_win(win), m_page(page), m_lid(lid), m_cid(cid), m_path(path) {
    setObjectName(QStringLiteral("course"));
    // Tab reaches the row; Return or Space opens the course (event).
    setFocusPolicy(Qt::TabFocus);
    const QJsonObject doc = CourseModel::ParseInfo(info);
    QString name = doc.value(QStringLiteral("name")).toString();
    const QString desc = doc.value(QStringLiteral("desc")).toString();
    // A course added but not described yet (or whose description has no
    // name) shows its id, so that its row can be seen and clicked.
    m_described = !name.trimmed().isEmpty();
    if (!m_described) name = Hex(cid);
    // Lower-case copies for LibraryPage::Search. An undescribed course has its hex id as name and
    // so can be found by it.
    m_nameKey = name.toLower();
    m_descKey = desc.toLower();
    AccessibleControl::Mark(this);
    setAccessibleName(name);
    {
        // Read by a document that loads nothing the description names.
        ConfinedDocument text;
        text.setHtml(desc);
        setAccessibleDescription(text.toPlainText().simplified());
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);

    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setTextFormat(Qt::PlainText); // names from the server are text, never markup
    m_name->setCursor(Qt::PointingHandCursor);
    // The name is cut at 2300 pixels, measured in the window's large font, and the mark is added
    // afterwards so that eliding cannot drop it.
    m_name->setText(Mark() + QFontMetrics(win->LargeFont()).elidedText(name, Qt::ElideRight, 2300));
    m_name->setToolTip(ToolTipText::Plain(m_nameKey));

    m_desc = new DescriptionLabel(this);
    m_desc->setObjectName(QStringLiteral("desc"));
    m_desc->SetFolder(QDir(m_path).filePath(QStringLiteral("data")));
    m_desc->SetHtml(QStringLiteral("<div style='line-height: 1.1;'>") +
                    CourseModel::MarkDescription(desc, CourseModel::DescriptionMark(desc, Ltr())) +
                    QStringLiteral("</div>"));
    m_desc->setContentsMargins(0, 0, 0, 0);
    m_desc->setWordWrap(true);
    m_desc->setOpenExternalLinks(true);
    m_desc->setTextInteractionFlags(Qt::NoTextInteraction);

    layout->addWidget(m_name);
    layout->addWidget(m_desc);
    // Without this the row would get no gesture events, and a long press would not open the menu.
    grabGesture(Qt::TapAndHoldGesture);
}

DescriptionLabel* LibraryRow::descLabel() const {
    // Realizes the description first, so that a caller does not depend on how far the page's idle
    // work has come.
    m_desc->Realize();
    return m_desc;
}

void LibraryRow::Realize() {
    m_desc->Realize();
}

bool LibraryRow::event(QEvent* e) {
    // A disabled row neither opens a course nor shows its menu; QWidget decides what happens to
    // the event.
    if (!isEnabled()) return QWidget::event(e);
    if (e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton) {
            m_win->Course(m_lid, m_cid);
            return true;
        }
        if (me->button() == Qt::RightButton) {
            Menu(mapToGlobal(me->pos()));
            return true;
        }
    } else if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        const int key = ke->key();
        // The keypad's Enter carries KeypadModifier, which is masked out; with Ctrl, Shift or Alt
        // held the key is left to QWidget.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
            (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // A key held down opens the course once: its repeats are consumed without effect.
            if (!ke->isAutoRepeat()) m_win->Course(m_lid, m_cid);
            return true;
        }
    } else if (e->type() == QEvent::Gesture) {
        auto* ge = static_cast<QGestureEvent*>(e);
        if (auto* g = static_cast<QTapAndHoldGesture*>(ge->gesture(Qt::TapAndHoldGesture))) {
            if (g->state() == Qt::GestureStarted) {
                Menu(g->position().toPoint());
                return true;
            }
        }
    }
    return QWidget::event(e);
}

// The menu has no parent, so the caller owns it; Menu has it deleted on closing. The actions are
// children of the menu and go with it.
QMenu* LibraryRow::BuildMenu() {
    auto* menu = new QMenu;
    const auto add = [&](const QString& text, void (LibraryRow::*slot)()) {
        auto* label = new QLabel(text);
        auto* action = new QWidgetAction(menu);
        // The action takes ownership of the label. The text is set on the action as well, since
        // the label's text is not part of the action.
        action->setDefaultWidget(label);
        action->setText(text);
        menu->addAction(action);
        connect(action, &QAction::triggered, this, slot);
    };
    add(tr("Support Page"), &LibraryRow::SupportPage);
    add(tr("Download Page"), &LibraryRow::DownloadPage);
    add(tr("Show Storage Location"), &LibraryRow::ShowStorage);
    add(tr("Change Storage Location"), &LibraryRow::ChangeStorage);
    add(tr("Delete Files"), &LibraryRow::AskDeleteFiles);
    add(tr("Delete Course"), &LibraryRow::AskDeleteCourse);
    return menu;
}

void LibraryRow::Menu(const QPoint& globalPos) {
    QMenu* menu = BuildMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    MenuPopup::Open(menu, globalPos, this);
}

QString LibraryRow::SupportUrl(const QByteArray& lid, const QByteArray& cid) {
    // The ids go in as lower-case hex, two digits a byte: the bytes 01 AB become "01ab".
    return QStringLiteral("https://") + siteBase + QLatin1Char('/') + Hex(lid) + QLatin1Char('/') + Hex(cid);
}

QString LibraryRow::DownloadUrl(const QByteArray& lid, const QByteArray& cid) {
    // The course id follows a "#", so a browser keeps it to itself and requests only the library's
    // download page.
    return QStringLiteral("https://") + siteBase + QLatin1Char('/') + Hex(lid) +
           QStringLiteral("/download/#") + Hex(cid);
}

void LibraryRow::SupportPage() {
    Platform::instance()->Open(QUrl(SupportUrl(m_lid, m_cid)));
}

void LibraryRow::DownloadPage() {
    Platform::instance()->Open(QUrl(DownloadUrl(m_lid, m_cid)));
}

void LibraryRow::ShowStorage() {
    // The desktop reports success even for a folder that does not exist; then
    // the path is shown instead, so that the user can look for it.
    if (QFileInfo(m_path).isDir() && Platform::instance()->Open(QUrl::fromLocalFile(m_path))) return;
    auto* dialog = new MessageDialog(window());
    // The button's handler holds its own copy of the path, so copying works even if the row has
    // gone. The clipboard gets the path as it is, while the dialog gets it escaped, so that "&" or
    // "<" in a folder name shows as typed.
    const QString path = m_path;
    dialog->AddButton(tr("Copy"), [path] { QApplication::clipboard()->setText(path); });
    dialog->SetText(path.toHtmlEscaped(), true);
}

void LibraryRow::ChangeStorage() {
    const QString folder = QFileDialog::getExistingDirectory(window(), tr("Choose New Location"), m_path,
                                                             QFileDialog::ShowDirsOnly);
    // The folder is empty when the user cancels the dialog; the storage location then stays as it
    // is.
    if (!folder.isEmpty()) SetStorage(folder);
}

bool LibraryRow::SetStorage(const QString& folder) {
    // The folders a new course may not have (roots, home and above) are refused here too.
    if (!IsDeletableFolder(folder)) {
        auto* dialog = new MessageDialog(window());
        dialog->AddButton(QCoreApplication::translate("MessageDialog", "Close"));
        dialog->SetText(QCoreApplication::translate("AddCourseForm", "Bad Folder."), true);
        return false;
    }
    QSqlError error;
    // The database is written first: if that fails, the row still has the old path, in step with
    // what is stored. Only the recorded location changes; no files are moved.
    if (!CourseTable::SetPath(m_lid, m_cid, folder, &error)) {
        m_win->DbError(error);
        return false;
    }
    m_path = folder;
    // The description's pictures are looked up in the "data" folder of the new location from here
    // on.
    m_desc->SetFolder(QDir(m_path).filePath(QStringLiteral("data")));
    return true;
}

void LibraryRow::AskDeleteFiles() {
    auto* dialog = new MessageDialog(window());
    dialog->AddButton(tr("Cancel"));
    // The dialog stays open after this method returns, and a reload may delete the row meanwhile.
    // The guarded pointer is then null and the button does nothing.
    QPointer<LibraryRow> self(this);
    dialog->AddButton(tr("Delete Files"), [self] {
        if (self) self->DeleteFiles();
    });
    dialog->SetText(tr("Delete %1 Files?").arg(m_nameKey.toHtmlEscaped()), true);
}

bool LibraryRow::IsDeletableFolder(const QString& path) {
    // A relative path would depend on the current directory, so it is refused along with an empty
    // one.
    if (path.trimmed().isEmpty() || !QDir::isAbsolutePath(path)) return false;
    // Links are followed on both sides of the comparison, so a link that leads to the home folder
    // is refused like the folder itself.
    const QString target = Resolved(path);
    // The root needs its own test: adding a slash to "/" gives "//", which the prefix test below
    // would not match.
    if (QDir(target).isRoot()) return false;
    const QString home = Resolved(QDir::homePath());
    // The home folder or any folder above it.
    return !(home == target || home.startsWith(target + QLatin1Char('/')));
}

bool LibraryRow::DeleteFiles() {
    // The path is checked again before anything is removed, since it comes from the database and
    // not only from SetStorage.
    if (!IsDeletableFolder(m_path)) {
        auto* dialog = new MessageDialog(window());
        dialog->AddButton(QCoreApplication::translate("MessageDialog", "Close"));
        dialog->SetText(tr("Folder %1 Not Deleted.").arg(m_path.toHtmlEscaped()), true);
        return false;
    }
    // Only the course's own files go: its media files (named by its item ids)
    // and the pictures it fetched into "data". The storage folder may be any
    // folder of the user's (Documents, a mount point) with files and a "data"
    // folder of their own: "data" and the storage folder are removed only when
    // nothing else is left in them. A failed removal is not reported.
    const QJsonArray data = CourseModel::ParseData(CourseTable::Data(m_lid, m_cid));
    QDir folder(m_path);
    for (const QByteArray& id : CourseModel::ItemIds(data))
        for (bool low : {false, true}) {
            // Each item can have two media files, one per value of low. The window is asked to
            // release a file before its removal, because some systems refuse to delete a file that
            // is open.
            m_win->ReleaseFile(folder.filePath(CourseModel::MediaFileName(id, low)));
            folder.remove(CourseModel::MediaFileName(id, low));
        }
    // The pictures named in the course data, plus the course's own "img" from its info. Both are
    // read from the database, so this method must run while the course is still stored.
    QStringList pictures = CourseModel::ImageNames(data);
    pictures
        << CourseModel::ParseInfo(CourseTable::Info(m_lid, m_cid)).value(QStringLiteral("img")).toString();
    for (const QString& name : pictures) {
        const QString path = CourseModel::ImagePath(m_path, name); // empty for a name outside "data"
        if (!path.isEmpty()) QFile::remove(path);
    }
    // rmdir removes only an empty folder. "data" has to go first, because the storage folder is
    // not empty while it exists.
    folder.rmdir(QStringLiteral("data"));
    folder.rmdir(folder.absolutePath());
    return true;
}

void LibraryRow::AskDeleteCourse() {
    auto* dialog = new MessageDialog(window());
    dialog->AddButton(tr("Cancel"));
    // Guarded as in AskDeleteFiles, because the row may be gone by the time the button is pressed.
    QPointer<LibraryRow> self(this);
    dialog->AddButton(tr("Delete Course"), [self] {
        if (self) self->DeleteCourse();
    });
    dialog->SetText(tr("Delete %1 Course?").arg(m_nameKey.toHtmlEscaped()), true);
}

void LibraryRow::DeleteCourse() {
    QSqlError error;
    // If the removal fails, the error is reported and the list stays as it is, with this row still
    // in it.
    if (!CourseTable::Remove(m_lid, m_cid, &error)) {
        m_win->DbError(error);
        return;
    }
    // The reload is put off because it replaces the list this row belongs to, and the row's own
    // method is still running here.
    m_page->ScheduleReload();
}
