#include "view/MVideoC.h"

#include <QPainter>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

MVideoC::MVideoC(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted: nothing beneath needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void MVideoC::SetGeometry(const QRect& rect) {
    setGeometry(rect);
    m_paint = QRect(0, 0, rect.width(), rect.height());
}

void MVideoC::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (!m_frame) {
        p.fillRect(m_paint, Qt::black);
        return;
    }
    QImage image;
    if (m_frame->format == AV_PIX_FMT_YUV420P) {
        if (m_converted != FramesHanded()) {
            if (m_rgb.size() != QSize(m_frame->width, m_frame->height))
                m_rgb = QImage(m_frame->width, m_frame->height, QImage::Format_RGB32);
            if (m_rgb.isNull() || !m_converter.Convert(m_frame.get(), m_rgb.bits(), int(m_rgb.bytesPerLine()))) {
                p.fillRect(m_paint, Qt::black); // out of memory: nothing to show
                return;
            }
            m_converted = FramesHanded();
        }
        image = m_rgb;
    } else {
        // The first plane holds 0xffRRGGBB words: wrapped, not copied.
        image = QImage(m_frame->data[0], m_frame->width, m_frame->height, m_frame->linesize[0],
                       QImage::Format_RGB32);
    }
    // The Decoder scales to a width its scaler is fast at (a multiple of 16):
    // the picture is stretched by those few pixels to fill the rectangle.
    p.drawImage(m_paint, image);
    Painted();
}
