#pragma once
#include <QHash>
#include <QImage>
#include <QTextDocument>

// The rich-text document for what a course document carries (descriptions,
// text pages). Qt's own document loads whatever a page names: a picture or a
// style sheet by any local path or file: address, a "background" picture of a
// table, an @import. This one loads a picture only from the course's "data"
// folder (the name's real path, links resolved, inside it; a regular file of
// the size and dimensions of PictureFile) and nothing else: a refused picture is one
// transparent pixel, so that the layout does not go and read the file itself,
// and a style sheet named by a page (<link>, @import) is empty.
//
// GUI thread only.
class ConfinedDocument : public QTextDocument {
    Q_OBJECT
public:
    explicit ConfinedDocument(QObject* parent = nullptr);

    // The course's "data" folder; empty (the default) loads no picture at all.
    void SetFolder(const QString& folder);
    const QString& folder() const { return m_folder; }
    // Drops the pictures kept from earlier pages.
    void ForgetPictures() { m_pictures.clear(); }

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    QImage Picture(const QUrl& name);

    QString m_folder;
    QString m_canonical;               // m_folder's real path, empty when it does not exist
    QHash<QString, QImage> m_pictures; // by real path: a picture is read once per page
};
