/*
 * Draws a turning arc whose shape follows a looping animation value and whose label follows the
 * progress. SetProgress starts or stops the animation, each new value asks for a repaint, and
 * paintEvent turns value and elapsed time into angles through ArcAngles.
 */
#include "widgets/Spinner.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

Spinner::Spinner(int diameter, int thickness, int textSize, const QColor& color, const QColor& background,
             QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_thickness(thickness), m_textSize(textSize), m_color(color),
      m_background(background), m_animation(new QVariantAnimation(this)) {
    // The pen is centred on the arc's outline, so half its thickness lies outside on each side:
    // diameter 50 and thickness 4 give 56, with 2 spare.
    setFixedSize(diameter + thickness + 2, diameter + thickness + 2);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(2.0);
    m_animation->setDuration(2000);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    hide();
}

void Spinner::SetProgress(double x) {
    m_progress = x;
    if (x >= 1) {
        m_animation->stop();
        hide();
        return;
    }
    if (m_animation->state() != QAbstractAnimation::Running) m_animation->start();
    show();
    update();
}

bool Spinner::Spinning() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

QString Spinner::Label() const {
    if (m_progress <= 0) return {};
    // Rounds to the nearest whole number, so 0.004 shows 0% and 0.996 shows 100% while the arc
    // still spins.
    return QStringLiteral("%1%").arg(std::lround(m_progress * 100));
}

QPair<int, int> Spinner::ArcAngles(double v, qint64 elapsedMs) {
    // At v = 2 the turn is 495 + 225 = 720 degrees, two full circles, and the arc is back at 45,
    // so the jump to v = 0 doesn't show.
    const double r = v <= 1 ? v * 225 : (v - 1) * 495 + 225;
    const double a = v <= 1 ? v * 270 + 45 : 315 - (v - 1) * 270;
    const int start = int(-(elapsedMs / 2) - qint64(std::trunc(r * 16)));
    const int span = int(std::trunc(a * -16));
    return {start, span};
}

void Spinner::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_background.isValid()) p.fillRect(e->rect(), m_background);
    p.setPen(QPen(m_color, m_thickness, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const double v = m_animation->currentValue().toDouble();
    // currentTime counts on across loops, unlike the value, so the slow drift doesn't jump back
    // when a loop ends.
    const auto [start, span] = ArcAngles(v, m_animation->currentTime());
    // Centred in whatever size the owner gave the widget.
    const QRect arc((width() - m_diameter) / 2, (height() - m_diameter) / 2, m_diameter, m_diameter);
    p.drawArc(arc, start, span);
    const QString label = Label();
    if (!label.isEmpty()) {
        p.setPen(QPen(QColor(QStringLiteral("#FFF")), m_thickness));
        QFont font = p.font();
        font.setPixelSize(qMax(1, m_textSize));
        font.setWeight(75);
        p.setFont(font);
        p.drawText(rect(), Qt::AlignCenter, label);
    }
}
