#pragma once
#include "model/CourseModel.h"

#include <QFrame>
#include <QIcon>

class BButton;
class LTime;
class QLabel;
class WGain;
class WRate;
class WSlider;

// The foot bar of the playback area while a media item plays: time, title
// and chapter, seek bar, play/pause, volume, rate and the side-panel button.
// It shows state and reports input; the main window does the rest:
//   Seek(second)   the user moved the seek bar (seek in nearest mode)
//   PlayPause()    the play/pause button was clicked (toggle)
//   SidePanel()    the side-panel button was clicked
// gain() and rate() report their own changes (Changed).
class WFoot : public QFrame {
    Q_OBJECT
public:
    explicit WFoot(QWidget* parent = nullptr);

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
    LTime* time() const { return m_time; }
    QLabel* title() const { return m_title; }
    QLabel* chapter() const { return m_chapter; }
    WSlider* slider() const { return m_slider; }
    BButton* playButton() const { return m_play; }
    BButton* sideButton() const { return m_side; }
    WGain* gain() const { return m_gain; }
    WRate* rate() const { return m_rate; }

Q_SIGNALS:
    void Seek(int second);
    void PlayPause();
    void SidePanel();

private:
    void UpdateChapter(int seconds);

    bool m_dragging = false; // the seek bar's handle is held
    int m_current = -1;      // index of the chapter shown, -1 none
    QVector<CourseChapter> m_chapters;
    QIcon m_playIcon;
    QIcon m_pauseIcon;
    LTime* m_time;
    QLabel* m_title;
    QLabel* m_chapter;
    WSlider* m_slider;
    BButton* m_play;
    WGain* m_gain;
    WRate* m_rate;
    BButton* m_side;
};
