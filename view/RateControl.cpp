/*
 * Turns slider steps into a change signal and formats a step as a rate. The slider holds the only
 * state; the label changes only through SetLabel, so whoever receives Changed must write the new
 * text there.
 */
#include "view/RateControl.h"

#include "view/BarSlider.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
// Equals the label's fixed width, all that the row holds while the slider is hidden.
constexpr int kRestWidth = 36;
constexpr int kOpenWidth = 170;
} // namespace

RateControl::RateControl(QWidget* parent) : QWidget(parent) {
    setFixedSize(kRestWidth, 40);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 14);
    row->setSpacing(0);
    m_slider = new BarSlider(this);
    m_slider->setAccessibleName(tr("Playback Rate"));
    m_slider->setRange(0, 35);
    // Step 5 is (5 + 5) / 10 = 1.0, matching the label's first text. It is set before the
    // connection below, so construction emits no Changed.
    m_slider->setValue(5);
    m_slider->hide();
    row->addWidget(m_slider);
    m_label = new QLabel(QStringLiteral("1.0x"), this);
    m_label->setFixedSize(36, 16);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_label->setStyleSheet(QStringLiteral("background: #DDD; color: #111; border-radius: 3px; font-size: "
                                          "12px; padding: 2px 3px; font-weight: bold"));
    row->addWidget(m_label);
    connect(m_slider, &BarSlider::valueChanged, this, &RateControl::Changed);
}

void RateControl::Step(int delta, bool relative) {
    m_slider->setValue(relative ? m_slider->value() + delta : delta);
}

int RateControl::Value() const {
    return m_slider->value();
}

void RateControl::SetLabel(const QString& text) {
    m_label->setText(text);
}

QString RateControl::RateText(int step) {
    return QString::asprintf("%01.1fx", (step + 5) / 10.0);
}

void RateControl::enterEvent(QEvent*) {
    setFixedWidth(kOpenWidth);
    m_slider->show();
}

void RateControl::leaveEvent(QEvent*) {
    m_slider->hide();
    setFixedWidth(kRestWidth);
}
