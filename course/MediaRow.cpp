/*
 * Gives a media row its context menu. A right release or the start of a tap-and-hold leads event()
 * to Menu, which has BuildMenu make the entries from what is on disk at that moment. Which file's
 * state they reflect comes from Choice, worked out afresh on each call, so a changed vlow setting
 * counts from the next menu.
 */
#include "course/MediaRow.h"

#include "widgets/MessageDialog.h"
#include "course/PanelHost.h"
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

MediaRow::MediaRow(PanelHost* win, const CourseRow& row, SegmentView* segment, ExamRow* gate, const QString& folder,
               QWidget* parent)
    : ContentRow(win, row, segment, gate, parent), m_folder(folder) {
    // row() hands the storage folder on with a play request, so the record needs it as well as
    // m_folder.
    m_row.folder = folder;
    grabGesture(Qt::TapAndHoldGesture);
}

MediaChoice MediaRow::Choice() const {
    const Settings* s = Settings::instance();
    return CourseModel::ChooseMedia(m_row, s && s->vlow);
}

QString MediaRow::FilePath() const {
    return QDir(m_folder).filePath(Choice().fileName);
}

bool MediaRow::event(QEvent* e) {
    if (!isEnabled()) return ContentRow::event(e);
    if (e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::RightButton) {
            Menu(mapToGlobal(me->pos()));
            return true;
        }
    } else if (e->type() == QEvent::Gesture) {
        auto* ge = static_cast<QGestureEvent*>(e);
        if (auto* g = static_cast<QTapAndHoldGesture*>(ge->gesture(Qt::TapAndHoldGesture))) {
            // The same gesture is reported again as it goes on and ends; only its start may open a
            // menu.
            if (g->state() == Qt::GestureStarted) {
                Menu(g->position().toPoint());
                return true;
            }
        }
    }
    return ContentRow::event(e);
}

QMenu* MediaRow::BuildMenu() {
    auto* menu = new QMenu;
    const auto add = [&](const QString& text, std::function<void()> what) {
        auto* action = new QWidgetAction(menu);
        action->setDefaultWidget(new QLabel(text));
        action->setText(text);
        menu->addAction(action);
        connect(action, &QAction::triggered, this, what);
    };
    const MediaChoice choice = Choice();
    const QFileInfo file(FilePath());
    const qint64 have = file.exists() ? file.size() : 0;
    // With 1000 bytes expected and 400 on disk both entries appear; at 1000 only the deletion
    // does, and with no file only the download.
    if (have < choice.size) {
        const bool low = choice.low;
        add(tr("Add to Download List"), [this, low] { m_win->AddDownload(this, low); });
    }
    if (file.exists()) add(tr("Delete File"), [this] { AskDelete(); });
    return menu;
}

void MediaRow::Menu(const QPoint& globalPos) {
    QMenu* menu = BuildMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    MenuPopup::Open(menu, globalPos, this);
}

void MediaRow::AskDelete() {
    auto* dialog = new MessageDialog(window());
    dialog->AddButton(tr("Cancel"));
    // The dialog belongs to the window and can outlive the row, so the button checks that the row
    // still exists.
    QPointer<MediaRow> self(this);
    dialog->AddButton(tr("Delete File"), [self] {
        if (self) self->m_win->DeleteMediaFiles(self);
    });
    dialog->SetText(tr("Delete %1 File?").arg(m_row.name.toHtmlEscaped()), true);
}
