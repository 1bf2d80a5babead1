#pragma once
#include "model/CourseModel.h"

#include <QColor>
#include <QSlider>
#include <QVector>

// A horizontal slider drawn as a thin bar: groove, available (downloaded)
// part and played part, with 2-pixel gaps at chapter marks. Presses beyond
// the available part are refused and drags are pinned to its end; hovering
// shows the chapter under the pointer. A left click jumps to the place.
class BarSlider : public QSlider {
    Q_OBJECT
public:
    explicit BarSlider(QWidget* parent = nullptr);

    // Fraction of the range that can be played (1 at construction).
    void SetAvailable(double fraction);
    double Available() const { return m_available; }
    // Chapter marks painted as gaps and shown as tool tips; empty for none.
    void SetChapters(const QVector<CourseChapter>& chapters);
    const QVector<CourseChapter>& Chapters() const { return m_chapters; }
    // Title of the chapter under pixel x, or empty when none.
    QString ChapterAt(int x) const;

    QColor grooveColor() const { return m_groove; }
    QColor availableColor() const { return m_availableColor; }
    QColor playedColor() const { return m_played; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;

private:
    QColor m_groove;
    QColor m_availableColor;
    QColor m_played;
    double m_available = 1.0;
    QVector<CourseChapter> m_chapters; // shares the item's list
};
