#pragma once
#include <QByteArray>
#include <QIconEngine>

// An icon drawn from SVG text held in memory (the volume icon rewrites its
// text for every volume).
class SvgIconEngine : public QIconEngine {
public:
    explicit SvgIconEngine(const QByteArray& svg);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;

private:
    QByteArray m_svg;
};
