#pragma once
#include "course/SearchPane.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVector>

class QVBoxLayout;
class ContentRow;
class SegmentView;
class PanelHost;

// The course page: the course's title and its content list of segments and
// rows, built by Load from the course documents. Its back button is wired by
// SidePanel to the window's close-course operation.
class CoursePage : public SearchPane {
    Q_OBJECT
public:
    explicit CoursePage(PanelHost* win, QWidget* parent = nullptr);

    // Replaces the list with the course's rows and shows the page.
    void Load(const QString& folder, const QJsonObject& info, const QJsonArray& data,
              const QJsonObject& userRecord);
    void Search(const QString& text) override;

    // The rows and segments of the current list, in list order.
    const QVector<ContentRow*>& rows() const { return m_rows; }
    const QVector<SegmentView*>& segments() const { return m_segments; }
    QVBoxLayout* listLayout() const { return m_list; }

    // Builds the rows outside segments that are in or near the visible part
    // of the list: such rows are built as they come into view (scrolling, the
    // list growing or shrinking, or a first paint), never all at once.
    void BuildVisible();

private:
    void SizePlaceholders();

    PanelHost* m_win;
    QVector<ContentRow*> m_flat; // rows outside segments, list order
    int m_nextFlat = 0;        // m_flat before it are all built
    QVBoxLayout* m_list = nullptr;
    QVector<ContentRow*> m_rows;
    QVector<SegmentView*> m_segments;
};
