#pragma once
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

// Resizing the frameless main window by its edges and its size grip through
// the desktop's window manager (QWindow::startSystemResize), so that the
// desktop's snapping, tiling and limits apply and Wayland compositors, where a
// window cannot place itself, resize it too. A left press within a few pixels
// of an edge (or on the grip) hands the drag to the window manager; the
// pointer shows the resize shape over those pixels. Nothing happens while the
// window is maximised or full screen.
//
// Also the rule that fits the window into a screen's available area (Fit),
// which the window applies to its first size and whenever it returns to its
// normal size.
//
// Watches the window's events through a filter on the application, installed
// by the constructor; GUI thread only.
class WindowEdges : public QObject {
    Q_OBJECT
public:
    // Pixels along each edge that resize the window. The window's own 1-pixel
    // margin is among them; the rest lie over its outermost children.
    static constexpr int kBorder = 4;

    // window is a top-level widget; grip its size grip in the bottom-right
    // corner (a press on it resizes by the bottom and right edges).
    WindowEdges(QWidget* window, QWidget* grip);
    ~WindowEdges() override;

    // The edges that pos, in a window of this size, resizes: those within
    // border pixels, and near a corner (three borders along an edge) both of
    // its edges. No edge for a point outside the window.
    static Qt::Edges At(const QSize& size, const QPoint& pos, int border = kBorder);
    static Qt::CursorShape Shape(Qt::Edges edges);
    // The window's rectangle (frameless: its frame) fitted into a screen's
    // available area, panels excluded: a size that fits is kept, a larger one
    // shrinks to the area (never below minimum); the rectangle then moves the
    // least that brings it inside. An invalid area changes nothing.
    static QRect Fit(const QRect& wanted, const QRect& available, const QSize& minimum = QSize());

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    Qt::Edges EdgesAt(const QPoint& pos) const;
    void SetShape(Qt::Edges edges);

    QWidget* m_window;
    QPointer<QWidget> m_grip;
    bool m_shaped = false; // an override cursor of ours is set
};
