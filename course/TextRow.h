#pragma once
#include "course/ContentRow.h"

// A text page or a page of downloadable files. text() is the page's HTML with
// "/img" pointing at the storage folder's "data" sub-folder, so the pictures
// the course fetched show in the text overlay.
class TextRow : public ContentRow {
    Q_OBJECT
public:
    TextRow(PanelHost* win, const CourseRow& row, SegmentView* segment, ExamRow* gate, const QString& folder,
          QWidget* parent = nullptr);

    QString text() const { return m_text; }

private:
    QString m_text;
};
