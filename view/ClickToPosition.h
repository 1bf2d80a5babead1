#pragma once
#include <QProxyStyle>

// Makes a left click on a slider move its handle straight to the clicked
// place; every other style question goes to the base style.
class ClickToPosition : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};
