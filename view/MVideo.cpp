/*
 * Holds one frame for the widget to paint; starting with a width drops it, and a new one replaces
 * it.
 */
#include "view/MVideo.h"

#include <QWidget>

void MVideo::Start(int width, int /*height*/) {
    QWidget* surface = Widget();
    if (width > 0) {
        m_frame.reset();
        surface->show();
        surface->update();
    } else {
        surface->hide();
    }
}

void MVideo::SetFrame(AVFrame* frame) {
    m_frame.reset(frame); // the previous frame is freed here
    Widget()->update();
}
