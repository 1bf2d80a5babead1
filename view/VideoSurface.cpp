/*
 * Holds the current frame and counts frames as they are handed over, painted or replaced
 * unpainted.
 */
#include "view/VideoSurface.h"

#include <QWidget>

void VideoSurface::Start(int width, int /*height*/) {
    QWidget* surface = Widget();
    if (width > 0) {
        m_frame.reset();
        surface->show();
        surface->update();
    } else {
        surface->hide();
    }
}

void VideoSurface::SetFrame(AVFrame* frame) {
    if (m_frame && !m_framePainted) ++m_dropped;
    m_frame.reset(frame); // the previous frame is freed here
    m_framePainted = false;
    ++m_handed;
    Widget()->update();
}

void VideoSurface::Painted() {
    // A widget may repaint the same frame many times; only the first painting counts.
    if (!m_frame || m_framePainted) return;
    m_framePainted = true;
    ++m_painted;
}
