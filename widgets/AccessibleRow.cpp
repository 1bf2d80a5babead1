#include "widgets/AccessibleRow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {
const char kRowProperty[] = "accessibleRow";

QAccessibleInterface* RowFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType() || !object->property(kRowProperty).toBool()) return nullptr;
    return new AccessibleRow(static_cast<QWidget*>(object));
}
} // namespace

AccessibleRow::AccessibleRow(QWidget* row) : QAccessibleWidget(row, QAccessible::ListItem) {}

void AccessibleRow::Mark(QWidget* row) {
    static bool installed = false; // GUI thread only
    if (!installed) {
        installed = true;
        QAccessible::installFactory(RowFactory);
    }
    row->setProperty(kRowProperty, true);
    // A row made with its parent may already have a plain widget's interface
    // (made while it was being constructed, before it was a row): drop it, so
    // that the next query makes the row's.
    if (QAccessible::isActive()) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(row);
        if (iface && !dynamic_cast<AccessibleRow*>(iface))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    }
}

QString AccessibleRow::text(QAccessible::Text t) const {
    if (t == QAccessible::Description) {
        QString text;
        if (widget()->metaObject()->indexOfMethod("AccessibleDescription()") >= 0 &&
            QMetaObject::invokeMethod(widget(), "AccessibleDescription", Qt::DirectConnection,
                                      Q_RETURN_ARG(QString, text)))
            return text;
    }
    return QAccessibleWidget::text(t);
}

QStringList AccessibleRow::actionNames() const {
    return {pressAction()};
}

void AccessibleRow::doAction(const QString& actionName) {
    if (actionName != pressAction() || !widget()->isEnabled()) return;
    // Runs after the assistive technology's call has returned: opening a row
    // may replace the page the row lives on.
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

QStringList AccessibleRow::keyBindingsForAction(const QString& actionName) const {
    if (actionName == pressAction()) return {QStringLiteral("Return")};
    return {};
}
