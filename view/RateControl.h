#pragma once
#include <QWidget>

class QLabel;
class BarSlider;

// The playback-rate control: a label with the rate and a slider of steps
// (0..35, rate = (step + 5) / 10) that appears while the pointer is over it.
// The main window applies the steps and writes the label.
class RateControl : public QWidget {
    Q_OBJECT
public:
    explicit RateControl(QWidget* parent = nullptr);

    // Sets the slider to delta, or to its value + delta when relative.
    void Step(int delta, bool relative);
    int Value() const;
    void SetLabel(const QString& text);

    BarSlider* slider() const { return m_slider; }
    QLabel* label() const { return m_label; }

    // "0.5x" .. "4.0x" for a step.
    static QString RateText(int step);

Q_SIGNALS:
    void Changed(int step);

protected:
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    BarSlider* m_slider;
    QLabel* m_label;
};
