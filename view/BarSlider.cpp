/*
 * Paints a thin seek bar and limits the mouse to its available part. The fraction set by
 * SetAvailable drives painting, presses and drags alike, so what looks unavailable also refuses
 * the pointer. Both setters only store their value and schedule a repaint. Chapters must be in
 * ascending time order, as painting and the title lookup walk them once from the left.
 */
#include "view/BarSlider.h"

#include "store/BrandConfig.h"
#include "view/ClickToPosition.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>
#include <QToolTip>

#include <cmath>

BarSlider::BarSlider(QWidget* parent)
    : QSlider(Qt::Horizontal, parent), m_groove(QStringLiteral("#555")),
      m_availableColor(QStringLiteral("#CCC")), m_played(QLatin1String(BrandConfig::palette::accent)) {
    setFocusPolicy(Qt::NoFocus);
    auto* style = new ClickToPosition;
    // setStyle does not take ownership, so the parent is what frees the style with the slider.
    style->setParent(this);
    setStyle(style);
}

void BarSlider::SetAvailable(double fraction) {
    m_available = fraction;
    update();
}

void BarSlider::SetChapters(const QVector<CourseChapter>& chapters) {
    m_chapters = chapters;
    update();
}

void BarSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width();
    const int y = height() / 2 - 1;
    // Pixels per unit: 600 pixels over a maximum of 300 give 2, so value 75 is drawn to pixel 150.
    // A tiny maximum uses the full width, which also avoids dividing by zero.
    const double k = maximum() < 2 ? w : double(w) / maximum();
    const int u = int(std::lround(w * m_available));
    const int played = int(std::lround(value() * k));
    // One segment from x, b pixels wide: groove, then available, then played on top.
    auto segment = [&](int x, int b) {
        if (b > 0) p.fillRect(x, y, b, 2, m_groove);
        // Negative once the segment starts past the available end, so nothing is drawn there.
        const int a = qMin(b, u - x);
        if (a > 0) p.fillRect(x, y, a, 2, m_availableColor);
        const int pl = qMax(qMin(b, played - x), 0);
        if (pl > 0) p.fillRect(x, y, pl, 2, m_played);
    };
    int x = 0;
    for (const CourseChapter& c : m_chapters) {
        const int mark = int(std::lround(c.time * k));
        // A chapter at time 0 gives width -1, which draws nothing, and the next segment starts at
        // pixel 1.
        segment(x, mark - x - 1); // x .. mark - 2
        x = mark + 1;             // a 2-pixel gap at each mark
    }
    segment(x, w - x);

    QStyleOptionSlider option;
    initStyleOption(&option);
    // Only the handle, or the style's own groove would cover the bar.
    option.subControls = QStyle::SC_SliderHandle;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &p, this);
}

void BarSlider::mousePressEvent(QMouseEvent* e) {
    if (e->pos().x() >= width() * m_available) {
        e->accept();
        return;
    }
    QSlider::mousePressEvent(e);
}

void BarSlider::mouseMoveEvent(QMouseEvent* e) {
    const double limit = width() * m_available;
    if (e->pos().x() > limit) {
        const QPointF local(limit, 0);
        // Same buttons and modifiers, so QSlider sees the drag continue at the limit.
        QMouseEvent pinned(e->type(), local, mapToGlobal(local.toPoint()), e->button(), e->buttons(),
                           e->modifiers());
        QSlider::mouseMoveEvent(&pinned);
        return;
    }
    QSlider::mouseMoveEvent(e);
}

QString BarSlider::ChapterAt(int x) const {
    QString title;
    if (maximum() <= 0) return title;
    for (const CourseChapter& c : m_chapters) {
        if (std::lround(double(width() - 2) * c.time / maximum()) > x) break;
        title = c.name;
    }
    return title;
}

bool BarSlider::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip && !m_chapters.isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(e);
        // A one-space tip first, so the tip follows the pointer between chapters.
        QToolTip::showText(help->globalPos(), QStringLiteral(" "), this);
        const QString title = ChapterAt(help->pos().x());
        if (!title.isEmpty()) QToolTip::showText(help->globalPos(), title, this);
        return true;
    }
    return QSlider::event(e);
}
