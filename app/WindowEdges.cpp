/*
 * Turns mouse events on a top-level window into resizes run by the window manager. The filter
 * picks out that window's events and EdgesAt maps the position to edges; a move then sets the
 * cursor and a left press starts the resize. m_shaped keeps this object to one entry on the
 * application's override cursor stack, which it removes itself. Fit is separate arithmetic.
 */
#include "app/WindowEdges.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

// The window is held by a plain pointer and must outlive this object; the grip may be deleted
// earlier.
WindowEdges::WindowEdges(QWidget* window, QWidget* grip) : QObject(window), m_window(window), m_grip(grip) {
    qApp->installEventFilter(this);
}

WindowEdges::~WindowEdges() {
    if (m_shaped) QGuiApplication::restoreOverrideCursor();
}

QRect WindowEdges::Fit(const QRect& wanted, const QRect& available, const QSize& minimum) {
    if (!available.isValid() || wanted.isEmpty()) return wanted;
    // The minimum is applied last, so it wins over the area; the default QSize() raises nothing.
    const QSize size = wanted.size().boundedTo(available.size()).expandedTo(minimum);
    // A minimum larger than the area leaves the rectangle at the area's top left.
    const int x = std::max(available.left(), std::min(wanted.x(), available.right() + 1 - size.width()));
    // bottom() is the last row inside, hence the + 1: 600 high, wanted at y 700 in an area of 0 to
    // 1039, moves to 440.
    const int y = std::max(available.top(), std::min(wanted.y(), available.bottom() + 1 - size.height()));
    return QRect(QPoint(x, y), size);
}

Qt::Edges WindowEdges::At(const QSize& size, const QPoint& pos, int border) {
    if (!QRect(QPoint(0, 0), size).contains(pos)) return {};
    const int reach = 3 * border;
    const bool nearLeft = pos.x() < reach, nearRight = pos.x() >= size.width() - reach;
    const bool nearTop = pos.y() < reach, nearBottom = pos.y() >= size.height() - reach;
    const bool onLeft = pos.x() < border, onRight = pos.x() >= size.width() - border;
    const bool onTop = pos.y() < border, onBottom = pos.y() >= size.height() - border;
    Qt::Edges edges;
    // With border 4, reach is 12: (8, 2) is on the top and near the left, giving both edges, while
    // (8, 8) gives none.
    if (onLeft || (nearLeft && (onTop || onBottom))) edges |= Qt::LeftEdge;
    if (onRight || (nearRight && (onTop || onBottom))) edges |= Qt::RightEdge;
    if (onTop || (nearTop && (onLeft || onRight))) edges |= Qt::TopEdge;
    if (onBottom || (nearBottom && (onLeft || onRight))) edges |= Qt::BottomEdge;
    return edges;
}

Qt::CursorShape WindowEdges::Shape(Qt::Edges edges) {
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool falling = (edges & Qt::LeftEdge) == bool(edges & Qt::TopEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    if (horizontal) return Qt::SizeHorCursor;
    if (vertical) return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

Qt::Edges WindowEdges::EdgesAt(const QPoint& pos) const {
    if (m_window->isMaximized() || m_window->isFullScreen()) return {};
    // geometry() is relative to the grip's parent, so pos matches only if that parent is the
    // window.
    if (m_grip && m_grip->isVisible() && m_grip->geometry().contains(pos))
        return Qt::BottomEdge | Qt::RightEdge;
    return At(m_window->size(), pos);
}

void WindowEdges::SetShape(Qt::Edges edges) {
    if (!edges) {
        if (m_shaped) QGuiApplication::restoreOverrideCursor();
        m_shaped = false;
        return;
    }
    const QCursor shape(Shape(edges));
    if (m_shaped)
        QGuiApplication::changeOverrideCursor(shape);
    else
        QGuiApplication::setOverrideCursor(shape);
    m_shaped = true;
}

bool WindowEdges::eventFilter(QObject* watched, QEvent* e) {
    const QEvent::Type type = e->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::Leave) return false;
    QWindow* handle = m_window->windowHandle();
    // The native window receives mouse events before its widgets do, so edges covered by children
    // work too. The handle is null until that window is created.
    if (!handle || watched != handle) return false;
    if (type == QEvent::Leave) {
        SetShape({});
        return false;
    }
    auto* me = static_cast<QMouseEvent*>(e);
    const Qt::Edges edges = EdgesAt(me->localPos().toPoint());
    if (type == QEvent::MouseMove) {
        // While a button is held, the shape stays as it was.
        if (me->buttons() == Qt::NoButton) SetShape(edges);
        return false;
    }
    if (me->button() != Qt::LeftButton || !edges) return false;
    // Taken here when the window manager takes the drag; otherwise the press
    // goes on to the widget under it (the grip resizes by itself).
    if (!handle->startSystemResize(edges)) return false;
    SetShape({});
    return true;
}
