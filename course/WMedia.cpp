/*
 * Adds a context menu to a media row, opened by a right click or by tap and hold, for downloading
 * or deleting its file. Choice picks the media variant from the row and the current settings on
 * each call, so FilePath and the menu follow a changed setting. The actual download and deletion
 * are handed to the window object.
 */
#include "course/WMedia.h"

#include "widgets/WDialog.h"
#include "course/WinApi.h"
#include "store/Settings.h"
#include "widgets/MenuPopup.h"

#include <QDir>
#include <functional>
#include <QFileInfo>
#include <QGestureEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTapAndHoldGesture>
#include <QWidgetAction>

WMedia::WMedia(WinApi* win, const CourseRow& row, WSegment* segment, WExam* gate, const QString& folder,
               QWidget* parent)
    : WContent(win, row, segment, gate, parent), m_folder(folder) {
    m_row.folder = folder;
    grabGesture(Qt::TapAndHoldGesture);
}

MediaChoice WMedia::Choice() const {
    const Settings* s = Settings::instance();
    // Without a Settings instance the low variant is not requested.
    return CourseModel::ChooseMedia(m_row, s && s->vlow);
}

QString WMedia::FilePath() const {
    return QDir(m_folder).filePath(Choice().fileName);
}

bool WMedia::event(QEvent* e) {
    // A disabled row leaves the event to the base class, so no menu opens.
    if (!isEnabled()) return WContent::event(e);
    if (e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::RightButton) {
            Menu(mapToGlobal(me->pos()));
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
    return WContent::event(e);
}

QMenu* WMedia::BuildMenu() {
    auto* menu = new QMenu;
    const auto add = [&](const QString& text, std::function<void()> what) {
        auto* action = new QWidgetAction(menu);
        action->setDefaultWidget(new QLabel(text));
        action->setText(text);
        menu->addAction(action);
        // Using this row as the connection's context drops the connection if the row is destroyed
        // while the menu is open.
        connect(action, &QAction::triggered, this, what);
    };
    const MediaChoice choice = Choice();
    const QFileInfo file(FilePath());
    // A missing file counts as 0 bytes. With 300 of 1000 bytes on disk both entries appear; with
    // all 1000 only deletion does; with no file only the download does.
    const qint64 have = file.exists() ? file.size() : 0;
    if (have < choice.size) {
        // Copied by value, so the download uses the variant the menu was built for, even if the
        // setting changes while it is open.
        const bool low = choice.low;
        add(tr("Add to Download List"), [this, low] { m_win->AddDownload(this, low); });
    }
    if (file.exists()) add(tr("Delete File"), [this] { AskDelete(); });
    return menu;
}

void WMedia::Menu(const QPoint& globalPos) {
    QMenu* menu = BuildMenu();
    // BuildMenu returns a menu without a parent, so it is set to delete itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    MenuPopup::Open(menu, globalPos, this);
}

void WMedia::AskDelete() {
    auto* dialog = new WDialog(window());
    dialog->AddButton(tr("Cancel"));
    // The dialog is created on the window, not on the row, so the row may be gone when the button
    // is pressed. The guarded pointer is then null and nothing is deleted.
    QPointer<WMedia> self(this);
    dialog->AddButton(tr("Delete File"), [self] {
        if (self) self->m_win->DeleteMediaFiles(self);
    });
    dialog->SetText(tr("Delete %1 File?").arg(m_row.name.toHtmlEscaped()), true);
}
