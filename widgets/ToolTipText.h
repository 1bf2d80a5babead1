#pragma once
#include <QString>

// Tool tips of texts that come from a server (course, segment and item
// names). A tool tip that looks like markup is shown as rich text, and the
// document behind it loads whatever pictures and style sheets it names from
// the disk: Plain turns such a text into markup that shows it as written.
// Anything else stays as it is.
class ToolTipText {
public:
    static QString Plain(const QString& text);
};
