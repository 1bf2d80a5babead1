/*
 * Rewrites a text page's picture paths once, at construction, so text() returns finished HTML each
 * time.
 */
#include "course/WText.h"

#include <QDir>

WText::WText(WinApi* win, const CourseRow& row, WSegment* segment, WExam* gate, const QString& folder,
             QWidget* parent)
    : WContent(win, row, segment, gate, parent) {
    m_text = row.text;
    m_text.replace(QStringLiteral("/img"), QDir(folder).filePath(QStringLiteral("data")));
}
