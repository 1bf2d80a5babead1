/*
 * Builds the label text from a position and a duration in whole seconds. Each setter and each
 * press stores its value and then redraws the whole text, so the setters may come in either order.
 */
#include "view/TimeLabel.h"

#include <QMouseEvent>

TimeLabel::TimeLabel(QWidget* parent) : QLabel(parent) {}

void TimeLabel::SetDuration(int seconds) {
    m_duration = seconds;
    Redraw();
}

void TimeLabel::SetPosition(int seconds) {
    m_position = seconds;
    Redraw();
}

QString TimeLabel::Format(int duration) {
    if (duration < 60) return QStringLiteral("ss");
    if (duration < 600) return QStringLiteral("m:ss");
    if (duration < 3600) return QStringLiteral("mm:ss");
    return QStringLiteral("h:mm:ss");
}

QString TimeLabel::Write(int seconds, const QString& format) {
    // A position past the duration gives a negative remainder, which is written as zero.
    const int s = qMax(0, seconds);
    const QString ss = QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
    const int minutes = s / 60;
    // Here the seconds are not reduced modulo 60, so 75 would give "75".
    if (format == QLatin1String("ss")) return QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
    if (format == QLatin1String("m:ss")) return QString::number(minutes) + QLatin1Char(':') + ss;
    if (format == QLatin1String("mm:ss"))
        return QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0')) + QLatin1Char(':') + ss;
    return QString::number(s / 3600) + QLatin1Char(':') +
           QStringLiteral("%1").arg(minutes % 60, 2, 10, QLatin1Char('0')) + QLatin1Char(':') + ss;
}

// Both halves use the duration's format, so they match in width: position 75 of 600 gives
// "01:15/10:00", or "-08:45/10:00" when remaining.
QString TimeLabel::Text(int position, int duration, bool remaining) {
    const QString format = Format(duration);
    const QString shown =
        remaining ? QLatin1Char('-') + Write(duration - position, format) : Write(position, format);
    return shown + QLatin1Char('/') + Write(duration, format);
}

void TimeLabel::Redraw() {
    setText(Text(m_position, m_duration, m_remaining));
}

void TimeLabel::mousePressEvent(QMouseEvent* e) {
    e->accept();
    m_remaining = !m_remaining;
    Redraw();
}
