#pragma once
#include "media/FrameConverter.h"
#include "view/MVideo.h"

#include <QImage>
#include <QWidget>

// The CPU surface: draws frames that the Decoder has already scaled to the
// playback area's size, so painting is one image blit. RGB32 frames are drawn
// as they are; a planar 4:2:0 frame is converted into the surface's one image
// when it is first painted (a frame replaced before its painting costs
// nothing). Without a frame it is black.
class MVideoC : public MVideo, public QWidget {
public:
    explicit MVideoC(QWidget* parent = nullptr);

    void SetGeometry(const QRect& rect) override;
    QWidget* Widget() override { return this; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QRect m_paint; // (0, 0, widget width, widget height)
    FrameConverter m_converter;
    QImage m_rgb;          // the last planar frame, converted
    int m_converted = -1;  // FramesHanded() when m_rgb was made
};
