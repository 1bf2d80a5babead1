/*
 * Draws SVG text straight onto a painter, or through the same paint into an image for a pixmap.
 * Mode and state do not alter the drawing.
 */
#include "view/SvgIconEngine.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

SvgIconEngine::SvgIconEngine(const QByteArray& svg) : m_svg(svg) {}

void SvgIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) {
    QSvgRenderer renderer(m_svg);
    renderer.render(painter, rect);
}

QPixmap SvgIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, which would show wherever the SVG draws nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    painter.end();
    return QPixmap::fromImage(image);
}

QIconEngine* SvgIconEngine::clone() const {
    return new SvgIconEngine(m_svg);
}
