#pragma once
#include <QByteArray>
#include <QWidget>

class IconButton;
class BarSlider;

// The volume control: a mute button whose icon's sound waves fade with the
// volume, and a slider (0..100) that appears while the pointer is over it.
class VolumeControl : public QWidget {
    Q_OBJECT
public:
    explicit VolumeControl(QWidget* parent = nullptr);

    // Sets the slider to delta, or to its value + delta when relative (the
    // slider clamps to its range).
    void Step(int delta, bool relative);
    int Value() const;

    BarSlider* slider() const { return m_slider; }
    IconButton* button() const { return m_button; }

    // The volume icon's SVG for volume v: the first wave (written with
    // opacity 1) fades in up to 50, the second (opacity 0) from 50 to 100.
    static QByteArray IconSvg(const QByteArray& svg, int v);

Q_SIGNALS:
    // The slider's value changed (by the user, Step or mute).
    void Changed(int value);

protected:
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void Rebuild(int value);

    QByteArray m_svg; // ":/img/volume.svg", read once
    IconButton* m_button;
    BarSlider* m_slider;
};
