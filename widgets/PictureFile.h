#pragma once
#include <QImage>
#include <QString>

// A course picture read from its file, within bounds: a file or a picture too large
// for any course picture (a crafted header can announce a picture of gigabytes) is
// refused like an unreadable one, before anything is decoded.
class PictureFile {
public:
    static constexpr int maxSide = 8192;
    static constexpr qint64 maxPixels = 16 * 1024 * 1024;
    static constexpr qint64 maxBytes = 8 * 1024 * 1024;

    // The picture, or a null image.
    static QImage Read(const QString& path);
};
