#include "widgets/AccessibleControl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {
const char kRoleProperty[] = "accessibleControlRole";

QAccessibleInterface* ControlFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    const QVariant role = object->property(kRoleProperty);
    if (!role.isValid()) return nullptr;
    return new AccessibleControl(static_cast<QWidget*>(object), QAccessible::Role(role.toInt()));
}
} // namespace

AccessibleControl::AccessibleControl(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

void AccessibleControl::Mark(QWidget* widget, QAccessible::Role role) {
    static bool installed = false; // GUI thread only
    if (!installed) {
        installed = true;
        QAccessible::installFactory(ControlFactory);
    }
    widget->setProperty(kRoleProperty, int(role));
    // A widget made with its parent may already have a plain widget's
    // interface (made while it was being constructed): drop it, so
    // that the next query makes this one.
    if (QAccessible::isActive()) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        if (iface && !dynamic_cast<AccessibleControl*>(iface))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    }
}

QString AccessibleControl::text(QAccessible::Text t) const {
    if (t == QAccessible::Description) {
        QString text;
        if (widget()->metaObject()->indexOfMethod("AccessibleDescription()") >= 0 &&
            QMetaObject::invokeMethod(widget(), "AccessibleDescription", Qt::DirectConnection,
                                      Q_RETURN_ARG(QString, text)))
            return text;
    }
    return QAccessibleWidget::text(t);
}

QStringList AccessibleControl::actionNames() const {
    return {pressAction()};
}

void AccessibleControl::doAction(const QString& actionName) {
    if (actionName != pressAction() || !widget()->isEnabled()) return;
    // Runs after the assistive technology's call has returned: opening a row
    // may replace the page it lives on.
    QPointer<QWidget> row = widget();
    QTimer::singleShot(0, row.data(), [row] {
        if (!row) return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(row, &press);
        if (!row) return;
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(row, &release);
    });
}

QStringList AccessibleControl::keyBindingsForAction(const QString& actionName) const {
    if (actionName == pressAction()) return {QStringLiteral("Return")};
    return {};
}
