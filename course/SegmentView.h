#pragma once
#include "course/SearchIndex.h"

class QVBoxLayout;
class SegmentHead;
class PanelHost;

// A collapsible segment of the content list: the head, then the body with
// the segment's description and its rows. Starts collapsed.
class SegmentView : public SearchIndex {
    Q_OBJECT
public:
    // folder: the course's storage folder (its "data" sub-folder holds the
    // pictures the description may show).
    SegmentView(PanelHost* win, const QString& name, const QString& desc, const QString& folder,
                QWidget* parent = nullptr);

    // Rows of the segment go here.
    QVBoxLayout* bodyLayout() const { return m_bodyLayout; }
    QWidget* body() const { return m_body; }
    SegmentHead* head() const { return m_head; }
    bool expanded() const { return m_expanded; }

    void Toggle();
    void SetExpanded(bool on);
    // Searches the rows first; the segment stays visible when one of them
    // matched, when the text is empty, or when its own name or description
    // holds the text. The expanded state is kept.
    bool Search(const QString& text) override;

private:
    PanelHost* m_win;
    QString m_name;
    QString m_desc;
    bool m_expanded = false;
    SegmentHead* m_head;
    QWidget* m_body;
    QVBoxLayout* m_bodyLayout;
};
