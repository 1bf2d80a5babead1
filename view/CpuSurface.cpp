#include "view/CpuSurface.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {
// How much larger than the surface a planar frame may be and still be drawn
// pixel for pixel (the Decoder rounds its width to a multiple of 16 and its
// height to an even number).
constexpr int cropLimit = 16;
} // namespace

CpuSurface::CpuSurface(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted: nothing beneath needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void CpuSurface::SetGeometry(const QRect& rect) {
    setGeometry(rect);
    m_paint = QRect(0, 0, rect.width(), rect.height());
}

void CpuSurface::paintEvent(QPaintEvent* e) {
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
        m_direct = PaintDirect(p, e->region());
        if (m_direct) {
            m_rgb = QImage(); // not needed while frames fit
            m_converted = -1;
            Painted();
            return;
        }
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

// Converts the frame's pixels under region straight into the image the
// painter draws on: the window's backing store, which the paint is flushed
// from. That saves the surface's own RGB32 copy of the picture (1.9 MB at 928
// x 522) and a stretched blit of it per frame. False, with nothing drawn,
// when the painter does not draw on an opaque-capable 32-bit image at one device pixel
// a pixel, or the frame is smaller or much larger than the surface.
bool CpuSurface::PaintDirect(QPainter& p, const QRegion& region) {
    const int fw = m_frame->width, fh = m_frame->height;
    if (fw < m_paint.width() || fh < m_paint.height() || fw - m_paint.width() > cropLimit ||
        fh - m_paint.height() > cropLimit)
        return false;
    QPaintEngine* engine = p.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return false;
    auto* image = static_cast<QImage*>(device);
    // The converter writes opaque words (alpha 0xff), as either format holds
    // them; the window system's backing store is often the premultiplied one.
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) return false;
    if (image->devicePixelRatio() != 1.0 || p.deviceTransform().type() > QTransform::TxTranslate) return false;
    const QPoint offset(qRound(p.deviceTransform().dx()), qRound(p.deviceTransform().dy()));
    // The image is written in place: constBits, as bits() would copy an image
    // that is shared.
    uchar* bits = const_cast<uchar*>(image->constBits());
    const int stride = int(image->bytesPerLine());
    const QRect within = m_paint & image->rect().translated(-offset);
    for (const QRect& r : region) {
        const QRect part = r & within;
        if (part.isEmpty()) continue;
        uchar* at = bits + ptrdiff_t(part.y() + offset.y()) * stride + ptrdiff_t(part.x() + offset.x()) * 4;
        if (!m_converter.ConvertRect(m_frame.get(), part.x(), part.y(), part.width(), part.height(), at, stride))
            return false;
    }
    return true;
}
