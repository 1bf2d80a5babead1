/*
 * Keeps the volume in the slider and redraws the button's icon from it. Button clicks and Step
 * both go through the slider's value, whose change signal rebuilds the icon before Changed is
 * emitted.
 */
#include "view/VolumeControl.h"

#include "widgets/IconButton.h"
#include "view/SvgIconEngine.h"
#include "view/BarSlider.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLocale>

namespace {
constexpr int kRestWidth = 42;
constexpr int kOpenWidth = 170;

// The shortest form writes 1.0 as "1", without trailing zeros.
QByteArray Opacity(double x) {
    return "opacity: " + QByteArray::number(x, 'g', QLocale::FloatingPointShortest) + ";";
}
} // namespace

VolumeControl::VolumeControl(QWidget* parent) : QWidget(parent) {
    QFile file(QStringLiteral(":/img/volume.svg"));
    if (file.open(QIODevice::ReadOnly)) m_svg = file.readAll();
    setFixedSize(kRestWidth, 42);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_button = new IconButton(QStringLiteral("volume"), tr("Mute/Unmute"), 24, 42, 0, 14, this);
    row->addWidget(m_button);
    m_slider = new BarSlider(this);
    m_slider->setAccessibleName(tr("Volume"));
    m_slider->setRange(0, 100);
    m_slider->setValue(50);
    m_slider->setFixedHeight(28);
    m_slider->hide();
    row->addWidget(m_slider);

    // Unmuting sets 50, not the volume from before the mute.
    connect(m_button, &IconButton::clicked, this,
            [this] { m_slider->setValue(m_slider->value() <= 0 ? 50 : 0); });
    connect(m_slider, &BarSlider::valueChanged, this, [this](int v) {
        Rebuild(v);
        Q_EMIT Changed(v);
    });
    // The slider got its value before the connection above, so the first icon is built here.
    Rebuild(m_slider->value());
}

void VolumeControl::Step(int delta, bool relative) {
    m_slider->setValue(relative ? m_slider->value() + delta : delta);
}

int VolumeControl::Value() const {
    return m_slider->value();
}

// Works on a copy, because replacing uses up the markers that the next volume needs. The two
// opacities are always 1 apart: v = 75 gives 1.5 and 0.5, v = 50 gives 1 and 0.
QByteArray VolumeControl::IconSvg(const QByteArray& svg, int v) {
    QByteArray text = svg;
    text.replace("opacity: 1;", Opacity(v / 50.0));
    // Also catches an "opacity: 0;" that the first replacement wrote (v = 0).
    text.replace("opacity: 0;", Opacity((v - 50) / 50.0));
    return text;
}

void VolumeControl::Rebuild(int value) {
    // QIcon takes ownership of the engine.
    m_button->setIcon(QIcon(new SvgIconEngine(IconSvg(m_svg, value))));
}

void VolumeControl::enterEvent(QEvent*) {
    setFixedWidth(kOpenWidth);
    m_slider->show();
}

void VolumeControl::leaveEvent(QEvent*) {
    m_slider->hide();
    setFixedWidth(kRestWidth);
}
