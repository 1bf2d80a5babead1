#include "course/DescriptionLabel.h"

#include <QTimer>

DescriptionLabel::DescriptionLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(true);
    setTextFormat(Qt::RichText);
}

QSize DescriptionLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    return {m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
}

QSize DescriptionLabel::minimumSizeHint() const {
    return sizeHint();
}

void DescriptionLabel::SetHtml(const QString& html) {
    m_html = html;
    m_pending = true;
}

void DescriptionLabel::Realize() {
    if (!m_pending) return;
    m_pending = false;
    setText(m_html);
    m_html.clear();
    // The row holding the label has cached its height for the one-line
    // placeholder: let the list ask again.
    if (QWidget* row = parentWidget()) row->updateGeometry();
}

void DescriptionLabel::paintEvent(QPaintEvent* e) {
    // Shown before its owner realized it: take the text on the next turn of
    // the event loop rather than while painting.
    if (m_pending && !m_queued) {
        m_queued = true;
        QTimer::singleShot(0, this, &DescriptionLabel::Realize);
    }
    QLabel::paintEvent(e);
}
