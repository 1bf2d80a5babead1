/*
 * Loads an image only when its file size and announced dimensions fit fixed limits.
 */
#include "widgets/PictureFile.h"

#include <QFileInfo>
#include <QImageReader>

QImage PictureFile::Read(const QString& path) {
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile() || file.size() > maxBytes) return QImage();
    QImageReader reader(path);
    const QSize size = reader.size();
    // 8192 by 2048 gives exactly 16777216 pixels and passes; 8192 by 2049 is refused although both
    // sides fit.
    if (!size.isValid() || size.width() > maxSide || size.height() > maxSide ||
        qint64(size.width()) * size.height() > maxPixels)
        return QImage();
    return reader.read();
}
