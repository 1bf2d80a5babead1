#pragma once
#include <QPushButton>

// A flat icon button: fixed size, a pointing-hand cursor and the icon
// ":/img/<icon name>.svg". Tab reaches it (Space or Return presses it); a
// click leaves the keyboard focus where it was. Used by the bars of the playback area,
// the page headers and the rows. Screen readers name it by its tool tip.
class IconButton : public QPushButton {
    Q_OBJECT
public:
    // toolTip comes translated in the caller's context. height 0 means a
    // square button (height = width); padding 0 means no bottom padding.
    IconButton(const QString& iconName, const QString& toolTip, int iconSize, int width, int height = 0,
            int padding = 0, QWidget* parent = nullptr);

    // Replaces the icon with ":/img/<icon name>.svg", keeping the icon size.
    void SetIcon(const QString& iconName);

protected:
    bool event(QEvent* e) override;
};
