#pragma once
#include "course/WSPane.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVector>

class QVBoxLayout;
class WContent;
class WSegment;
class WinApi;

// The course page: the course's title and its content list of segments and
// rows, built by Load from the course documents. Its back button is wired by
// WSide to the window's close-course operation.
class SCourse : public WSPane {
    Q_OBJECT
public:
    explicit SCourse(WinApi* win, QWidget* parent = nullptr);

    // Replaces the list with the course's rows and shows the page.
    void Load(const QString& folder, const QJsonObject& info, const QJsonArray& data,
              const QJsonObject& userRecord);
    void Search(const QString& text) override;

    // The rows and segments of the current list, in list order.
    const QVector<WContent*>& rows() const { return m_rows; }
    const QVector<WSegment*>& segments() const { return m_segments; }
    QVBoxLayout* listLayout() const { return m_list; }

    // Builds the rows outside segments that are in or near the visible part
    // of the list: such rows are built as they come into view (scrolling, the
    // list growing or shrinking, or a first paint), never all at once.
    void BuildVisible();

private:
    void SizePlaceholders();

    WinApi* m_win;
    QVector<WContent*> m_flat; // rows outside segments, list order
    int m_nextFlat = 0;        // m_flat before it are all built
    QVBoxLayout* m_list = nullptr;
    QVector<WContent*> m_rows;
    QVector<WSegment*> m_segments;
};
