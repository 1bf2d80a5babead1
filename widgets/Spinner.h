#pragma once
#include <QColor>
#include <QWidget>

class QVariantAnimation;

// A spinning arc, optionally with a percentage in its middle. Hidden while
// its progress is 1 or more; its animation runs only while it spins.
class Spinner : public QWidget {
    Q_OBJECT
public:
    // diameter and thickness of the arc, textSize the percentage's pixel
    // size; background is filled first when valid.
    Spinner(int diameter, int thickness, int textSize, const QColor& color, const QColor& background = QColor(),
          QWidget* parent = nullptr);

    // x >= 1 stops and hides; anything below starts (when stopped), shows and
    // repaints. A progress above 0 is drawn as a percentage.
    void SetProgress(double x);
    double Progress() const { return m_progress; }
    bool Spinning() const;
    // The percentage drawn in the middle ("50%"); empty at progress 0 or below.
    QString Label() const;

    // Start and span of the arc in sixteenths of a degree for the animation
    // value v (0..2) after elapsedMs of animation: the arc grows from 45 to 315
    // degrees while turning 225 in the first half, shrinks back while turning
    // 495 more in the second, and drifts clockwise a degree every 32 ms.
    static QPair<int, int> ArcAngles(double v, qint64 elapsedMs);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int m_diameter;
    int m_thickness;
    int m_textSize;
    QColor m_color;
    QColor m_background;
    double m_progress = 0;
    QVariantAnimation* m_animation;
};
