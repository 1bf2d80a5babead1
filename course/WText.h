#pragma once
#include "course/WContent.h"

// A text page or a page of downloadable files. text() is the page's HTML with
// "/img" pointing at the storage folder's "data" sub-folder, so the pictures
// the course fetched show in the text overlay.
class WText : public WContent {
    Q_OBJECT
public:
    WText(WinApi* win, const CourseRow& row, WSegment* segment, WExam* gate, const QString& folder,
          QWidget* parent = nullptr);

    QString text() const { return m_text; }

private:
    QString m_text;
};
