#pragma once
#include <QLabel>

// A picture that fills the width it is given and keeps its proportions: on
// every resize its fixed height follows width x picture height / picture width.
// A picture that does not load leaves an empty label whose height is never
// adjusted (its picture width is 0).
class FittedPicture : public QLabel {
    Q_OBJECT
public:
    explicit FittedPicture(const QString& path, QWidget* parent = nullptr);

    int pictureWidth() const { return m_width; }
    int pictureHeight() const { return m_height; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    int m_width = 0;
    int m_height = 0;
};
