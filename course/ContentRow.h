#pragma once
#include "model/CourseModel.h"
#include "course/SearchIndex.h"

class QLabel;
class DescriptionLabel;
class ExamRow;
class SegmentView;
class PanelHost;

// A row of the content list: number and name, duration and kind icon, and
// the description shown while the row is selected. The listed item's fields
// (number, keys, kind, duration, id, the type's own fields) are in row().
// A left release, or Return or Space while it has the focus, asks the window
// to open the row.
class ContentRow : public SearchIndex {
    Q_OBJECT
public:
    ContentRow(PanelHost* win, const CourseRow& row, SegmentView* segment, ExamRow* gate, QWidget* parent = nullptr);

    const CourseRow& row() const { return m_row; }
    QByteArray id() const { return m_row.id; }
    int kind() const { return m_row.kind; }
    // The latest prerequisite exam listed before this row, or none.
    ExamRow* gate() const { return m_gate; }
    SegmentView* segment() const { return m_segment; }

    bool Search(const QString& text) override;
    // Selected style and description; inside a segment also expands it and
    // keeps its head from collapsing it until the row is unselected.
    void SetSelected(bool on);
    bool selected() const { return m_selected; }

    // Makes the labels when they are not there yet (rows of a segment that
    // was never opened); SetSelected and the segment's opening call it.
    void Build();
    bool built() const { return m_built; }
    // The item's kind as the interface names it ("Video", "Exam"...), empty
    // for a type it does not know.
    QString KindText() const;
    // What assistive technology reads after the name: kind, duration and
    // whether the row is locked (its gate not passed) or a passed exam.
    Q_INVOKABLE QString AccessibleDescription() const;
    // The name label's text: number and name, elided, after the direction mark.
    QString NameText() const;
    // Until it is built, the row answers its size hints with these, so a long
    // list can be laid out at its real height before most rows exist.
    void SetPlaceholder(const QSize& hint, const QSize& minimum);
    // Rows made while this is set do not build themselves even outside a
    // segment; the page builds them as they come into view.
    static void SetDeferBuild(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QLabel* nameLabel();
    QLabel* timeLabel(); // none when the duration is 0
    QLabel* iconLabel();
    // The description label; made when the row is first selected, and only
    // when the item has a description.
    DescriptionLabel* descLabel() const { return m_desc; }

    static QString SelectedStyle();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

    PanelHost* m_win;
    CourseRow m_row;

private:
    void MakeDescription();

    SegmentView* m_segment;
    ExamRow* m_gate;
    bool m_selected = false;
    bool m_descChecked = false;
    bool m_built = false;
    bool m_buildQueued = false;
    QSize m_hint;
    QSize m_minimum;
    QLabel* m_name = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_icon = nullptr;
    DescriptionLabel* m_desc = nullptr;
};
