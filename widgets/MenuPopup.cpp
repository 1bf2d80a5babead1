#include "widgets/MenuPopup.h"

#include "store/Settings.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QPoint MenuPopup::Place(const QPoint& at, const QSize& size, const QRect& area, bool rightToLeft) {
    int x = rightToLeft ? at.x() - size.width() : at.x();
    int y = at.y();
    // Past the bottom: open upwards from the point, as menus do at a screen's edge.
    if (y + size.height() > area.bottom() + 1 && at.y() - size.height() >= area.top())
        y = at.y() - size.height();
    x = std::max(area.left(), std::min(x, area.right() + 1 - size.width()));
    y = std::max(area.top(), std::min(y, area.bottom() + 1 - size.height()));
    return {x, y};
}

void MenuPopup::Open(QMenu* menu, const QPoint& at, const QWidget* owner) {
    const Settings* s = Settings::instance();
    const bool rtl = s && !s->ltr;
    menu->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    QRect area = owner ? QRect(owner->window()->mapToGlobal(QPoint(0, 0)), owner->window()->size()) : QRect();
    if (QScreen* screen = QGuiApplication::screenAt(at))
        area = area.isValid() ? area & screen->availableGeometry() : screen->availableGeometry();
    menu->ensurePolished();
    const QSize size = menu->sizeHint();
    if (!area.isValid()) {
        menu->popup(at);
        return;
    }
    const QPoint place = Place(at, size, area, rtl);
    // QMenu moves a right-to-left popup by its own rules (by the mouse
    // position); the place is set again once it is open.
    menu->popup(place);
    menu->move(place);
}
