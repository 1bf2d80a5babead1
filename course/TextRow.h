#pragma once
#include "course/ContentRow.h"

// A text page or a page of downloadable files. text() is the page's HTML with
// its pictures' "/img/" pointing at the storage folder's "data" sub-folder, so
// the pictures the course fetched show in the text overlay.
class TextRow : public ContentRow {
    Q_OBJECT
public:
    TextRow(PanelHost* win, const CourseRow& row, SegmentView* segment, ExamRow* gate, const QString& folder,
          QWidget* parent = nullptr);

    QString text() const { return m_text; }

    // html with the source of every picture (<img src>) that starts with
    // "/img/" moved into folder's "data" sub-folder. Nothing else changes: a
    // link or text that happens to hold "/img" stays as written.
    static QString LocalPictures(const QString& html, const QString& folder);

private:
    QString m_text;
};
