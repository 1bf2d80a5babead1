#pragma once
#include <QAccessibleWidget>

// What screen readers see of a control drawn as a plain widget: a list row (a
// library course, a content row, a segment head) or a button (a busy button):
// an element of that role named by the widget's accessible name, described by
// its accessible description (or, when the row's class has it, by the text its
// invokable AccessibleDescription() returns at that moment, so that a state
// such as locked or passed is current), and with a press action that does what
// Return does on the widget.
// (QAccessibleWidget is already the action interface.)
class AccessibleControl : public QAccessibleWidget {
public:
    AccessibleControl(QWidget* widget, QAccessible::Role role);

    // Makes the widget such a control for assistive technology; registers the
    // interface factory on the first call.
    static void Mark(QWidget* widget, QAccessible::Role role = QAccessible::ListItem);

    QString text(QAccessible::Text t) const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;
};
