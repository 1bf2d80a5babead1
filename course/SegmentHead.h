#pragma once
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class SegmentView;

// The clickable head of a segment ("head"): its name and the arrow. While the
// segment holds the selected row the head is not clickable and the arrow is
// dimmed.
class SegmentHead : public QWidget {
    Q_OBJECT
public:
    SegmentHead(SegmentView* segment, const QString& name, const QFont& font, QWidget* parent = nullptr);

    void SetClickable(bool on);
    bool clickable() const { return m_clickable; }
    QLabel* arrow() const { return m_arrow; }
    QLabel* nameLabel() const { return m_name; }
    QGraphicsOpacityEffect* arrowEffect() const { return m_effect; }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    // Return, Enter or Space toggle the segment as a click does.
    void keyPressEvent(QKeyEvent* e) override;

private:
    SegmentView* m_segment;
    bool m_clickable = true;
    QLabel* m_name;
    QLabel* m_arrow;
    QGraphicsOpacityEffect* m_effect;
};
