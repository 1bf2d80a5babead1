#pragma once
#include <QWidget>

class QLabel;
class WLoad;

// A clickable caption with a small spinner that turns while its action runs.
// Clicks are ignored while busy.
class BLoad : public QWidget {
    Q_OBJECT
public:
    explicit BLoad(const QString& caption, QWidget* parent = nullptr);

    // Busy on starts the spinner (progress 0); busy off stops and hides it
    // (progress 1).
    void SetBusy(bool busy);
    bool Busy() const { return m_busy; }

    WLoad* load() const { return m_load; }
    QLabel* caption() const { return m_caption; }

Q_SIGNALS:
    // A mouse button was released on the widget while it was not busy.
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    WLoad* m_load;
    QLabel* m_caption;
    bool m_busy = false;
};
