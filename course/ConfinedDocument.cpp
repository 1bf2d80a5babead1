#include "course/ConfinedDocument.h"
#include "widgets/PictureFile.h"

#include <QFileInfo>

namespace {
QImage NoPicture() {
    QImage none(1, 1, QImage::Format_ARGB32);
    none.fill(Qt::transparent);
    return none;
}
} // namespace

ConfinedDocument::ConfinedDocument(QObject* parent) : QTextDocument(parent) {}

void ConfinedDocument::SetFolder(const QString& folder) {
    m_folder = folder;
    m_canonical = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
    m_pictures.clear();
}

QVariant ConfinedDocument::loadResource(int type, const QUrl& name) {
    // Never the base class: it reads any local file the name points at.
    if (type == QTextDocument::ImageResource) return Picture(name);
    return {};
}

QImage ConfinedDocument::Picture(const QUrl& name) {
    // A page names its pictures by path in the course's data folder; anything
    // else (another folder, "..", a link out of it, a device, a remote or data:
    // address) shows no picture.
    if (m_canonical.isEmpty()) return NoPicture();
    if (!name.scheme().isEmpty() && !name.isLocalFile()) return NoPicture();
    const QString path = name.isLocalFile() ? name.toLocalFile() : name.toString();
    if (path.isEmpty()) return NoPicture();
    const QFileInfo info(path);
    const QString file = info.canonicalFilePath();
    if (file.isEmpty() || !file.startsWith(m_canonical + QLatin1Char('/'))) return NoPicture();
    const auto kept = m_pictures.constFind(file);
    if (kept != m_pictures.constEnd()) return *kept;
    const QImage image = PictureFile::Read(file);
    if (image.isNull()) return NoPicture();
    m_pictures.insert(file, image);
    return image;
}
