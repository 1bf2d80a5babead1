#pragma once
#include <QLabel>

class ConfinedDocument;

// A word-wrapped rich-text label for descriptions in long lists. A wrapped
// QLabel lays its text out at several widths just to answer its size hints;
// this one answers them from the font and leaves the real height to
// heightForWidth at the width the list gives it, so each description is laid
// out once. A list of a thousand descriptions builds in a fraction of the time.
//
// The description is a course document's HTML: it is laid out and painted
// from a ConfinedDocument (pictures only from the course's "data" folder,
// nothing else read), never from QLabel's own text, whose document would load
// any file the HTML names. It looks and wraps as QLabel's rich text does (the
// label's font, colour, alignment and margins). With links accessible by mouse
// (QLabel's default), a click on a link opens it through the platform layer
// when external links are on and CourseLink allows it, or emits linkActivated
// when they are off; with no text interaction, clicks reach the parent.
// Assistive technology reads the description's text as the label's name.
//
// SetHtml keeps the text without parsing it; the label takes it on Realize,
// or by itself soon after it is first painted. Until then it is one line high.
//
// GUI thread only.
class DescriptionLabel : public QLabel {
    Q_OBJECT
public:
    explicit DescriptionLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wordWrap(); }
    int heightForWidth(int w) const override;

    // The course's "data" folder, the only place the description's pictures
    // load from; none when empty.
    void SetFolder(const QString& folder);
    void SetHtml(const QString& html);
    void Realize();
    bool pending() const { return m_pending; }
    // The description as given to SetHtml.
    const QString& html() const { return m_html; }
    // The link's address at a point of the label, empty off links.
    QString LinkAt(const QPoint& pos) const;
    ConfinedDocument* document() const { return m_doc; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    // The rectangle the text takes, as QLabel's: contents less the margin.
    QRect TextRect() const;
    // Lays the document out at width w.
    void Fit(int w) const;
    // Where the document's top left lies in the label.
    QPointF Origin() const;
    void Activate(const QString& href);

    ConfinedDocument* m_doc;
    QString m_html;
    QString m_pressed; // the link under the last left press
    bool m_pending = false;
    bool m_queued = false;
    bool m_realized = false;
    bool m_onLink = false;
};
