#pragma once
#include <QLabel>

// A word-wrapped rich-text label for descriptions in long lists. A wrapped
// QLabel lays its text out at several widths just to answer its size hints;
// this one answers them from the font and leaves the real height to
// heightForWidth at the width the list gives it, so each description is laid
// out once. A list of a thousand descriptions builds in a fraction of the time.
class LDesc : public QLabel {
    Q_OBJECT
public:
    explicit LDesc(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
