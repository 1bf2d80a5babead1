/*
 * Keeps a volume icon and a slider in step. Every change of the slider's value, by drag, Step or a
 * click on the button, goes through one valueChanged handler that redraws the icon and then emits
 * Changed. The pointer entering or leaving the widget only shows or hides the slider and never
 * alters its value.
 */
#include "view/WGain.h"

#include "widgets/BButton.h"
#include "view/SVGIconEngine.h"
#include "view/WSlider.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLocale>

namespace {
constexpr int kRestWidth = 42;
constexpr int kOpenWidth = 170;

QByteArray Opacity(double x) {
    return "opacity: " + QByteArray::number(x, 'g', QLocale::FloatingPointShortest) + ";";
}
} // namespace

WGain::WGain(QWidget* parent) : QWidget(parent) {
    QFile file(QStringLiteral(":/img/volume.svg"));
    if (file.open(QIODevice::ReadOnly)) m_svg = file.readAll();
    setFixedSize(kRestWidth, 42);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_button = new BButton(QStringLiteral("volume"), tr("Mute/Unmute"), 24, 42, 0, 14, this);
    row->addWidget(m_button);
    m_slider = new WSlider(this);
    m_slider->setAccessibleName(tr("Volume"));
    m_slider->setRange(0, 100);
    m_slider->setValue(50);
    m_slider->setFixedHeight(28);
    m_slider->hide();
    row->addWidget(m_slider);

    // Mute keeps no earlier level: a click at 80 goes to 0, and the next one goes to 50.
    connect(m_button, &BButton::clicked, this,
            [this] { m_slider->setValue(m_slider->value() <= 0 ? 50 : 0); });
    connect(m_slider, &WSlider::valueChanged, this, [this](int v) {
        Rebuild(v);
        Q_EMIT Changed(v);
    });
    // The slider got its 50 before the handler was connected, so the first icon is drawn here and
    // no Changed is emitted.
    Rebuild(m_slider->value());
}

void WGain::Step(int delta, bool relative) {
    m_slider->setValue(relative ? m_slider->value() + delta : delta);
}

int WGain::Value() const {
    return m_slider->value();
}

QByteArray WGain::IconSvg(const QByteArray& svg, int v) {
    QByteArray text = svg;
    // At v = 75 the first wave gets 1.5 and the second 0.5; SVG clamps opacity to 0..1, so the
    // first stays fully drawn.
    text.replace("opacity: 1;", Opacity(v / 50.0));
    // Also catches an "opacity: 0;" that the first replacement wrote (v = 0).
    text.replace("opacity: 0;", Opacity((v - 50) / 50.0));
    return text;
}

void WGain::Rebuild(int value) {
    m_button->setIcon(QIcon(new SVGIconEngine(IconSvg(m_svg, value))));
}

void WGain::enterEvent(QEvent*) {
    setFixedWidth(kOpenWidth);
    m_slider->show();
}

void WGain::leaveEvent(QEvent*) {
    m_slider->hide();
    setFixedWidth(kRestWidth);
}
