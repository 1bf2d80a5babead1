#pragma once
#include "media/FrameConverter.h"
#include "view/VideoSurface.h"

#include <QImage>
#include <QWidget>

class QPainter;
class QRegion;

// The CPU surface: draws frames that the Decoder has already scaled to the
// playback area's size. RGB32 frames are blitted as they are. A planar 4:2:0
// frame is converted straight into the window's image (its backing store),
// only where the paint event asks, when it is at most a few pixels larger
// than the surface (the Decoder's width is a multiple of 16): the pixels
// beyond the surface are left out. Otherwise (a frame made for the size
// before a resize, a paint device other than an image) it is converted into
// the surface's own image, when first painted, and stretched. Without a frame
// it is black.
class CpuSurface : public VideoSurface, public QWidget {
public:
    explicit CpuSurface(QWidget* parent = nullptr);

    void SetGeometry(const QRect& rect) override;
    QWidget* Widget() override { return this; }
    // The last planar frame was converted straight into the window's image.
    bool PaintedDirectly() const { return m_direct; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool PaintDirect(QPainter& p, const QRegion& region);

    QRect m_paint; // (0, 0, widget width, widget height)
    FrameConverter m_converter;
    QImage m_rgb;          // the last planar frame, converted (not painted directly)
    int m_converted = -1;  // FramesHanded() when m_rgb was made
    bool m_direct = false;
};
