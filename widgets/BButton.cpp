/*
 * Builds a flat, fixed-size button whose icon is looked up by name among the application's SVG
 * resources.
 */
#include "widgets/BButton.h"

#include <QIcon>

BButton::BButton(const QString& iconName, const QString& toolTip, int iconSize, int width, int height,
                 int padding, QWidget* parent)
    : QPushButton(parent) {
    setFocusPolicy(Qt::TabFocus);
    setToolTip(toolTip);
    // A height of 0 makes a square: width 42 and height 0 give 42 by 42.
    setFixedSize(width, height == 0 ? width : height);
    setIconSize(QSize(iconSize, iconSize));
    SetIcon(iconName);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    if (padding != 0) setStyleSheet(QStringLiteral("QPushButton {padding-bottom: %1}").arg(padding));
}

void BButton::SetIcon(const QString& iconName) {
    setIcon(QIcon(QStringLiteral(":/img/") + iconName + QStringLiteral(".svg")));
}
