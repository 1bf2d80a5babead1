#pragma once
#include <QAccessibleWidget>

// What screen readers see of a list row (a library course, a content row, a
// segment head): a list item named by the row's accessible name, described by
// its accessible description (or, when the row's class has it, by the text its
// invokable AccessibleDescription() returns at that moment, so that a state
// such as locked or passed is current), and with a press action that does what
// Return does on the row.
// (QAccessibleWidget is already the action interface.)
class AccessibleRow : public QAccessibleWidget {
public:
    explicit AccessibleRow(QWidget* row);

    // Makes the widget such a row for assistive technology; registers the
    // interface factory on the first call.
    static void Mark(QWidget* row);

    QString text(QAccessible::Text t) const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;
};
