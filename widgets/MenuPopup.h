#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>

class QMenu;
class QWidget;

// Opens a row's menu where the user asked for it, laid out in the interface's
// direction and kept inside the owner's window: a right-to-left menu flows
// to the left of the point, a left-to-right one to the right, and either is
// pushed back inside the window (and the screen) when it would cross an edge.
class MenuPopup {
public:
    // Opens menu at the global point at, inside the window of owner.
    static void Open(QMenu* menu, const QPoint& at, const QWidget* owner);
    // The menu's top-left corner for a menu of size opened at the point,
    // kept inside area (global coordinates); a menu larger than the area
    // keeps its top-left corner inside it.
    static QPoint Place(const QPoint& at, const QSize& size, const QRect& area, bool rightToLeft);
};
