#pragma once
#include "course/WSearch.h"

class QVBoxLayout;
class WSegHead;
class WinApi;

// A collapsible segment of the content list: the head, then the body with
// the segment's description and its rows. Starts collapsed.
class WSegment : public WSearch {
    Q_OBJECT
public:
    WSegment(WinApi* win, const QString& name, const QString& desc, QWidget* parent = nullptr);

    // Rows of the segment go here.
    QVBoxLayout* bodyLayout() const { return m_bodyLayout; }
    QWidget* body() const { return m_body; }
    WSegHead* head() const { return m_head; }
    bool expanded() const { return m_expanded; }

    void Toggle();
    void SetExpanded(bool on);
    // Searches the rows first; the segment stays visible when one of them
    // matched, when the text is empty, or when its own name or description
    // holds the text. The expanded state is kept.
    bool Search(const QString& text) override;

private:
    WinApi* m_win;
    QString m_name;
    QString m_desc;
    bool m_expanded = false;
    WSegHead* m_head;
    QWidget* m_body;
    QVBoxLayout* m_bodyLayout;
};
