#pragma once
#include <QLabel>

// "position/duration" of the playing item, in a format that follows the
// duration (ss, m:ss, mm:ss, h:mm:ss). A press flips to "-remaining/duration"
// and back.
class TimeLabel : public QLabel {
    Q_OBJECT
public:
    explicit TimeLabel(QWidget* parent = nullptr);

    void SetDuration(int seconds);
    void SetPosition(int seconds);
    bool ShowsRemaining() const { return m_remaining; }

    // The format for a duration: below 60 s "ss", below 600 s "m:ss", below
    // 3600 s "mm:ss", otherwise "h:mm:ss".
    static QString Format(int duration);
    // seconds written in format.
    static QString Write(int seconds, const QString& format);
    // The label's text for these values.
    static QString Text(int position, int duration, bool remaining);

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    void Redraw();

    int m_duration = 0;
    int m_position = 0;
    bool m_remaining = false;
};
