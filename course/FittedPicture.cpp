/*
 * Loads a picture once into a label that scales it, then sets the label's height anew on each
 * resize.
 */
#include "course/FittedPicture.h"
#include "widgets/PictureFile.h"

#include <QPixmap>
#include <QResizeEvent>

FittedPicture::FittedPicture(const QString& path, QWidget* parent) : QLabel(parent) {
    const QPixmap picture = QPixmap::fromImage(PictureFile::Read(path));
    if (!picture.isNull()) {
        m_width = picture.width();
        m_height = picture.height();
        setPixmap(picture);
    }
    setScaledContents(true);
    setMinimumSize(1, 1);
}

void FittedPicture::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    if (m_width == 0) return;
    // The product is taken in 64 bits so that it cannot overflow; an 800 x 600 picture at width
    // 400 gives 300.
    const int h = int(qint64(e->size().width()) * m_height / m_width);
    if (h != height() || minimumHeight() != h || maximumHeight() != h) setFixedHeight(h);
}
