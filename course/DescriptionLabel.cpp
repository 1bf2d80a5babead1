/*
 * Draws course HTML from a document of its own, while QLabel supplies the frame, font and
 * settings. SetHtml just stores the text; Realize parses it into m_doc, and until then sizing,
 * link lookup and painting treat the label as empty. Fit sets the document's wrap width and is run
 * again by both heightForWidth and Origin, because they share the one document and may need
 * different widths. Painting and link lookup both go through Origin, so a click meets the text
 * where it is drawn.
 */
#include "course/DescriptionLabel.h"

#include "course/ConfinedDocument.h"
#include "model/CourseLink.h"
#include "platform/Platform.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTextFrame>
#include <QTimer>

#include <cmath>

DescriptionLabel::DescriptionLabel(QWidget* parent) : QLabel(parent), m_doc(new ConfinedDocument(this)) {
    m_doc->setUndoRedoEnabled(false);
    setWordWrap(true);
    setTextFormat(Qt::RichText);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The width is margins only, so the label asks for no room on account of its text; the height is
// one line of the font.
QSize DescriptionLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    return {m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
}

QSize DescriptionLabel::minimumSizeHint() const {
    return sizeHint();
}

void DescriptionLabel::SetFolder(const QString& folder) {
    m_doc->SetFolder(folder);
    update();
}

// The previous text may still be in m_doc, so m_realized goes off to keep it from being measured,
// painted or searched for links.
void DescriptionLabel::SetHtml(const QString& html) {
    m_html = html;
    m_pending = true;
    m_realized = false;
}

void DescriptionLabel::Realize() {
    // A second call does nothing, so the owner and the timer queued by paintEvent may both call
    // this.
    if (!m_pending) return;
    m_pending = false;
    m_realized = true;
    m_doc->setDefaultFont(font());
    m_doc->setHtml(m_html);
    // As QLabel sets its own document: no frame margin.
    QTextFrameFormat frame = m_doc->rootFrame()->frameFormat();
    frame.setMargin(0);
    m_doc->rootFrame()->setFrameFormat(frame);
    setAccessibleName(m_doc->toPlainText());
    // Without tracking, moves arrive only while a button is down, and the link cursor would not
    // follow the pointer. The flags are read here, not when they change.
    setMouseTracking(textInteractionFlags() & Qt::LinksAccessibleByMouse);
    // The row holding the label has cached its height for the one-line
    // placeholder: let the list ask again.
    updateGeometry();
    if (QWidget* row = parentWidget()) row->updateGeometry();
    update();
}

QRect DescriptionLabel::TextRect() const {
    return contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
}

// Const for its callers, yet it changes the shared document. Each setting is compared first
// because setting it makes the document lay itself out again; a width of -1 means no wrapping
// width.
void DescriptionLabel::Fit(int w) const {
    QTextOption option = m_doc->defaultTextOption();
    option.setAlignment(alignment());
    option.setWrapMode(wordWrap() ? QTextOption::WordWrap : QTextOption::ManualWrap);
    if (option.alignment() != m_doc->defaultTextOption().alignment() ||
        option.wrapMode() != m_doc->defaultTextOption().wrapMode())
        m_doc->setDefaultTextOption(option);
    const qreal width = wordWrap() ? qreal(std::max(w, 0)) : -1;
    if (m_doc->textWidth() != width) m_doc->setTextWidth(width);
}

int DescriptionLabel::heightForWidth(int w) const {
    if (!m_realized) return sizeHint().height();
    const QMargins m = contentsMargins();
    Fit(w - 2 * margin() - m.left() - m.right());
    const int h = int(std::ceil(m_doc->size().height())) + 2 * margin() + m.top() + m.bottom();
    return std::max(h, minimumHeight());
}

QPointF DescriptionLabel::Origin() const {
    // As QLabel places rich text: at the top when it is taller than the
    // label, otherwise by the vertical alignment.
    const QRect r = TextRect();
    // heightForWidth may have left the document at another width. A centred text 40 high in a
    // rectangle 60 high starts 10 down.
    Fit(r.width());
    const qreal h = m_doc->size().height();
    qreal y = 0;
    if (alignment() & Qt::AlignVCenter)
        y = std::max((r.height() - h) / 2, qreal(0));
    else if (alignment() & Qt::AlignBottom)
        y = std::max(r.height() - h, qreal(0));
    return QPointF(r.x(), r.y() + y);
}

QString DescriptionLabel::LinkAt(const QPoint& pos) const {
    if (!m_realized) return {};
    return m_doc->documentLayout()->anchorAt(QPointF(pos) - Origin());
}

void DescriptionLabel::paintEvent(QPaintEvent* e) {
    // Shown before its owner realized it: take the text on the next turn of
    // the event loop rather than while painting.
    if (m_pending && !m_queued) {
        m_queued = true;
        QTimer::singleShot(0, this, &DescriptionLabel::Realize);
    }
    QLabel::paintEvent(e); // the frame; QLabel's own text is empty
    if (!m_realized) return;
    const QRect r = TextRect();
    const QPointF origin = Origin();
    QStyleOption option;
    option.initFrom(this);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = option.palette;
    if (foregroundRole() != QPalette::Text && isEnabled())
        context.palette.setColor(QPalette::Text, context.palette.color(foregroundRole()));
    QPainter painter(this);
    painter.translate(origin);
    // The painter is already moved to the origin, so the clip is in document coordinates: a text
    // rectangle at y 4 with the origin at y 14 makes it start at -10.
    painter.setClipRect(QRectF(QPointF(r.x(), r.y()) - origin, QSizeF(r.size())));
    m_doc->documentLayout()->draw(&painter, context);
}

void DescriptionLabel::changeEvent(QEvent* e) {
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange && m_realized) {
        m_doc->setDefaultFont(font());
        updateGeometry();
    }
}

void DescriptionLabel::mousePressEvent(QMouseEvent* e) {
    // As QLabel: a press goes on to the parent; the link under it is kept
    // for the release.
    if (textInteractionFlags() & Qt::LinksAccessibleByMouse)
        m_pressed = e->button() == Qt::LeftButton ? LinkAt(e->pos()) : QString();
    e->ignore();
}

void DescriptionLabel::mouseMoveEvent(QMouseEvent* e) {
    if (!(textInteractionFlags() & Qt::LinksAccessibleByMouse)) {
        e->ignore();
        return;
    }
    const bool onLink = !LinkAt(e->pos()).isEmpty();
    if (onLink != m_onLink) {
        m_onLink = onLink;
        if (onLink)
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
    }
    e->ignore();
}

void DescriptionLabel::mouseReleaseEvent(QMouseEvent* e) {
    if (!(textInteractionFlags() & Qt::LinksAccessibleByMouse)) {
        e->ignore();
        return;
    }
    // As QLabel with links: the release stays with the label.
    const QString pressed = m_pressed;
    m_pressed.clear();
    if (e->button() == Qt::LeftButton && !pressed.isEmpty() && !LinkAt(e->pos()).isEmpty()) Activate(pressed);
}

void DescriptionLabel::Activate(const QString& href) {
    if (openExternalLinks()) {
        const QUrl url(href, QUrl::TolerantMode);
        // An address that MayOpen refuses is dropped without a signal; linkActivated is only for
        // labels with external links off.
        if (CourseLink::MayOpen(url)) Platform::instance()->Open(url);
        return;
    }
    Q_EMIT linkActivated(href);
}
