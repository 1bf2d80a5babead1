#include "course/TextRow.h"

#include <QDir>

TextRow::TextRow(PanelHost* win, const CourseRow& row, SegmentView* segment, ExamRow* gate, const QString& folder,
             QWidget* parent)
    : ContentRow(win, row, segment, gate, parent) {
    m_text = row.text;
    m_text.replace(QStringLiteral("/img"), QDir(folder).filePath(QStringLiteral("data")));
}
