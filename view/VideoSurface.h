#pragma once
#include "media/AvHolders.h"

#include <QRect>

class QWidget;

// What the playback area asks of a video surface. A surface owns at most one
// frame: each SetFrame frees the previous one, a Start for a video item frees
// it, and the destructor frees the last. Everything runs in the GUI thread.
class VideoSurface {
public:
    virtual ~VideoSurface() = default;
    // Moves and resizes the surface's widget.
    virtual void SetGeometry(const QRect& rect) = 0;
    // On the Decoder's Started: width > 0 shows the surface and drops the
    // previous item's frame; 0 (audio only) hides it.
    void Start(int width, int height);
    // Takes ownership of frame (from the Decoder's Paint) and repaints.
    void SetFrame(AVFrame* frame);

    virtual QWidget* Widget() = 0;
    const AVFrame* Frame() const { return m_frame.get(); }

    // Frames handed over by SetFrame, painted at least once, and replaced
    // before any painting (the machine was too slow for them).
    int FramesHanded() const { return m_handed; }
    int FramesPainted() const { return m_painted; }
    int FramesDropped() const { return m_dropped; }

protected:
    // Called by a surface's painting when it has drawn m_frame.
    void Painted();

    FramePtr m_frame; // the frame on screen; none at start
    bool m_framePainted = false;
    int m_handed = 0, m_painted = 0, m_dropped = 0;
};
