#pragma once
// Clicks as a user does: at a visible point of a widget, through its top-level
// window, so that the window's own hit-testing picks the receiver. Before the
// click it checks that the widget is shown, has a size, and is what lies at
// that point on screen (itself or one of its children).
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace UserClick {

// Empty when the point is clickable, otherwise why not.
inline QString Check(QWidget* target, const QPoint& local) {
    if (!target) return QStringLiteral("no widget");
    if (!target->isVisible()) return QStringLiteral("%1 is not visible").arg(target->metaObject()->className());
    if (target->width() <= 0 || target->height() <= 0)
        return QStringLiteral("%1 has no size").arg(target->metaObject()->className());
    if (!target->rect().contains(local)) return QStringLiteral("the point lies outside the widget");
    const QPoint global = target->mapToGlobal(local);
    QWidget* hit = QApplication::widgetAt(global);
    if (hit != target && !target->isAncestorOf(hit)) {
        const QRect frame = target->window()->geometry();
        return QStringLiteral("%1 lies over %2 at (%3, %4); its window is at (%5, %6) %7x%8")
            .arg(hit ? QString::fromLatin1(hit->metaObject()->className()) + "/" + hit->objectName()
                     : QStringLiteral("nothing"),
                 QString::fromLatin1(target->metaObject()->className()))
            .arg(global.x())
            .arg(global.y())
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height());
    }
    return {};
}

// Clicks the button at local (the centre by default); empty on success.
inline QString Click(QWidget* target, QPoint local = QPoint(-1, -1), Qt::MouseButton button = Qt::LeftButton) {
    if (target && local == QPoint(-1, -1)) local = target->rect().center();
    const QString why = Check(target, local);
    if (!why.isEmpty()) return why;
    QWidget* top = target->window();
    QWindow* handle = top->windowHandle();
    if (!handle) return QStringLiteral("the window has no native window");
    QTest::mouseClick(handle, button, Qt::NoModifier, target->mapTo(top, local));
    return {};
}

// The label's text, for checking that a widget shows what a user expects.
inline QString Text(QWidget* w) {
    auto* label = qobject_cast<QLabel*>(w);
    return label ? label->text() : QString();
}

} // namespace UserClick

// Fails the test with the reason when the click cannot happen as a user's would.
#define USER_CLICK(...)                                                                              \
    do {                                                                                             \
        const QString why_ = UserClick::Click(__VA_ARGS__);                                          \
        QVERIFY2(why_.isEmpty(), qPrintable(why_));                                                  \
    } while (0)
