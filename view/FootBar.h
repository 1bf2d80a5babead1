#pragma once
#include "model/CourseModel.h"

#include <QFrame>
#include <QIcon>

class IconButton;
class TimeLabel;
class QLabel;
class VolumeControl;
class RateControl;
class BarSlider;

// The foot bar of the playback area while a media item plays: time, title
// and chapter, seek bar, play/pause, volume, rate and the side-panel button.
// It shows state and reports input; the main window does the rest:
//   Seek(second)   the user moved the seek bar (seek in nearest mode)
//   PlayPause()    the play/pause button was clicked (toggle)
//   SidePanelClicked()    the side-panel button was clicked
// gain() and rate() report their own changes (Changed).
class FootBar : public QFrame {
    Q_OBJECT
public:
    explicit FootBar(QWidget* parent = nullptr);

    // A new item: seek bar 0..duration at 0 with nothing available, its
    // chapters, its title; the chapter label hides.
    void SetMedia(const CourseRow& item);
    // The Decoder's Playing second: moves the handle (unless it is held), the
    // time and the chapter label.
    void SetPosition(int seconds);
    // Pause icon while playing, play icon while paused.
    void SetPlaying(bool playing);
    // The Decoder's Downloading second: how far the seek bar can go.
    void SetAvailable(int seconds);
    // The side-panel button's icon (":/img/<name>.svg").
    void SetSideIcon(const QString& name);

    bool Dragging() const { return m_dragging; }
    TimeLabel* time() const { return m_time; }
    QLabel* title() const { return m_title; }
    QLabel* chapter() const { return m_chapter; }
    BarSlider* slider() const { return m_slider; }
    IconButton* playButton() const { return m_play; }
    IconButton* sideButton() const { return m_side; }
    VolumeControl* gain() const { return m_gain; }
    RateControl* rate() const { return m_rate; }

Q_SIGNALS:
    void Seek(int second);
    void PlayPause();
    void SidePanelClicked();

private:
    void UpdateChapter(int seconds);

    bool m_dragging = false; // the seek bar's handle is held
    int m_current = -1;      // index of the chapter shown, -1 none
    QVector<CourseChapter> m_chapters;
    QIcon m_playIcon;
    QIcon m_pauseIcon;
    TimeLabel* m_time;
    QLabel* m_title;
    QLabel* m_chapter;
    BarSlider* m_slider;
    IconButton* m_play;
    VolumeControl* m_gain;
    RateControl* m_rate;
    IconButton* m_side;
};
