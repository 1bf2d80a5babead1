/*
 * Sets up a flat icon button and keeps its accessible name equal to its tool tip, both at
 * construction and whenever the tip changes later.
 */
#include "widgets/IconButton.h"

#include <QEvent>
#include <QIcon>

IconButton::IconButton(const QString& iconName, const QString& toolTip, int iconSize, int width, int height,
                 int padding, QWidget* parent)
    : QPushButton(parent) {
    setFocusPolicy(Qt::TabFocus);
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setFixedSize(width, height == 0 ? width : height);
    setIconSize(QSize(iconSize, iconSize));
    SetIcon(iconName);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    if (padding != 0) setStyleSheet(QStringLiteral("QPushButton {padding-bottom: %1}").arg(padding));
}

bool IconButton::event(QEvent* e) {
    // An icon has no text: assistive technology reads the tool tip, whichever
    // it is now (Maximize or Normalize...).
    if (e->type() == QEvent::ToolTipChange) setAccessibleName(toolTip());
    // The base class still has to see the event, as this override only adds to its handling.
    return QPushButton::event(e);
}

// Only the picture changes: the tool tip, and with it the accessible name, stays until setToolTip
// is called.
void IconButton::SetIcon(const QString& iconName) {
    setIcon(QIcon(QStringLiteral(":/img/") + iconName + QStringLiteral(".svg")));
}
