#pragma once
#include <QLabel>

// A word-wrapped rich-text label for descriptions in long lists. A wrapped
// QLabel lays its text out at several widths just to answer its size hints;
// this one answers them from the font and leaves the real height to
// heightForWidth at the width the list gives it, so each description is laid
// out once. A list of a thousand descriptions builds in a fraction of the time.
//
// SetHtml keeps the text without parsing it; the label takes it on Realize,
// or by itself soon after it is first painted. Until then it is one line high.
class DescriptionLabel : public QLabel {
    Q_OBJECT
public:
    explicit DescriptionLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    void SetHtml(const QString& html);
    void Realize();
    bool pending() const { return m_pending; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString m_html;
    bool m_pending = false;
    bool m_queued = false;
};
