#include "view/PosterView.h"

#include "model/CourseModel.h"
#include "widgets/PictureFile.h"

#include <QImage>
#include <QPainter>

// Qt's own fast box blur, exported by Qt Widgets (the blur graphics effect
// uses it).
Q_DECL_IMPORT void qt_blurImage(QPainter* p, QImage& blurImage, qreal radius, bool quality, bool alphaOnly,
                                int transposed = 0);

namespace {
constexpr qreal kBlurRadius = 60;
constexpr qreal kBackgroundOpacity = 0.8;
} // namespace

PosterView::PosterView(QWidget* parent) : QFrame(parent) {
    // A picture only: clicks reach the head bar beneath and the playback area.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

void PosterView::SetFolder(const QDir& folder) {
    m_folder = folder;
}

void PosterView::SetImage(const QString& name) {
    // Picture names come from the server: they never leave the folder.
    if (!name.isEmpty() && CourseModel::IsSafeImageName(name))
        m_poster = QPixmap::fromImage(PictureFile::Read(m_folder.filePath(name)));
    else
        m_poster = QPixmap();
    if (m_poster.isNull()) {
        m_poster = QPixmap();
        m_blurred = QPixmap();
        hide();
        return;
    }
    QImage source = m_poster.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage blurred(source.size(), QImage::Format_ARGB32_Premultiplied);
    blurred.fill(Qt::transparent);
    {
        QPainter p(&blurred);
        qt_blurImage(&p, source, kBlurRadius, false, false);
    }
    m_blurred = QPixmap::fromImage(blurred);
    show();
    update();
}

void PosterView::paintEvent(QPaintEvent*) {
    if (m_poster.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const int w = width();
    const int h = height();
    const int e = qMax(w, h);
    const int s = qMin(w, h);
    const int f = e / 60;
    p.setOpacity(kBackgroundOpacity);
    p.drawPixmap(QRect((w - e) / 2 - f, (h - e) / 2, e + f, e + 2 * f), m_blurred);
    p.setOpacity(1);
    const int side = s - s / 3;
    p.drawPixmap(QRect((w - side) / 2, (h - side) / 2, side, side), m_poster);
}
