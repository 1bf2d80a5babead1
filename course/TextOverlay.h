#pragma once
#include <QTextBrowser>
#include <QVector>

class ConfinedDocument;

// The text overlay of the playback area: a read-only page ("txt" and "dls"
// rows) with the item's name as a centred heading. Pictures get a centred
// paragraph of their own (two pictures in a row share one) and are fitted to
// the overlay's width minus 42 px, growing back to their natural width when the
// overlay widens. Links a course may carry (CourseLink) open in the system
// browser through the platform layer. The page's document is a
// ConfinedDocument: pictures load only from the course's "data" folder, and
// nothing else is read.
//
// GUI thread only.
class TextOverlay : public QTextBrowser {
    Q_OBJECT
public:
    explicit TextOverlay(QWidget* parent = nullptr);

    // The course's "data" folder: the only place pictures load from.
    void SetFolder(const QString& folder);
    // Bands at the edges that the playback area's own controls cover (head bar
    // above, side-panel toggle below): the page scrolls between them.
    void KeepClear(const QMargins& bands) { setViewportMargins(bands); }
    // Shows a page: nameKey as the heading above html (the row's prepared page).
    void Show(const QString& nameKey, const QString& html);

    // "<br>" (or "<br/>") followed by blanks and "<img" or "<pre" loses the break.
    static QString DropBreaks(const QString& html);

    // Document positions of the page's pictures, in document order.
    const QVector<int>& images() const { return m_images; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void Refit();
    void OpenLink(const QUrl& url);

    ConfinedDocument* m_doc;
    QVector<int> m_images; // one position per picture character
};
