/*
 * Answers both size hints with one text line's height plus the margins, without laying the text
 * out.
 */
#include "course/LDesc.h"

LDesc::LDesc(QWidget* parent) : QLabel(parent) {
    setWordWrap(true);
    setTextFormat(Qt::RichText);
}

QSize LDesc::sizeHint() const {
    const QMargins m = contentsMargins();
    return {m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
}

QSize LDesc::minimumSizeHint() const {
    return sizeHint();
}
