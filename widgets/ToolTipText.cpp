/*
 * Escapes tool tip text that Qt would take for markup.
 */
#include "widgets/ToolTipText.h"

#include <QTextDocument>

QString ToolTipText::Plain(const QString& text) {
    // WhiteSpacePre keeps line breaks and repeated spaces, which rich text would otherwise
    // collapse.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}
