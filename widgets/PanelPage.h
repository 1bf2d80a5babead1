#pragma once
#include <QWidget>

class IconButton;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The common page of the side panel: a header ("SHead") with a back button and
// a title, and a kinetic scroll area that the page fills. Hidden when created;
// SidePanel shows and hides the pages.
class PanelPage : public QWidget {
    Q_OBJECT
public:
    explicit PanelPage(QWidget* parent = nullptr);

    void SetTitle(const QString& text);

    IconButton* backButton() const { return m_back; }
    QLabel* title() const { return m_title; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The widget in the scroll area that pages fill.
    QWidget* content() const { return m_content; }
    // Schedules the content for deletion and puts a new, hidden one in its
    // place; pages fill it and then call ShowContent.
    QWidget* NewContent();
    void ShowContent();

protected:
    // Pages put their header buttons here, after the stretch.
    QHBoxLayout* rowLayout() const { return m_rowLayout; }
    QWidget* headerRow() const { return m_row; }
    QVBoxLayout* headerLayout() const { return m_headLayout; }
    QVBoxLayout* outerLayout() const { return m_outer; }

private:
    QVBoxLayout* m_outer;
    QVBoxLayout* m_headLayout;
    QWidget* m_row;
    QHBoxLayout* m_rowLayout;
    IconButton* m_back;
    QLabel* m_title;
    QScrollArea* m_scroll;
    QVBoxLayout* m_holder; // in the scroll area: holds the content
    QWidget* m_content;
};
