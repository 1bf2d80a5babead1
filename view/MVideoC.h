#pragma once
#include "view/MVideo.h"

#include <QWidget>

// The CPU surface: draws RGB32 frames that the Decoder has already scaled to
// the playback area's size, so painting is one image blit. Without a frame it
// is black.
class MVideoC : public MVideo, public QWidget {
public:
    explicit MVideoC(QWidget* parent = nullptr);

    void SetGeometry(const QRect& rect) override;
    QWidget* Widget() override { return this; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QRect m_paint; // (0, 0, widget width, widget height)
};
