#pragma once
#include "model/CourseModel.h"
#include "media/AvHolders.h"

#include <QIcon>
#include <QString>
#include <QWidget>

#include <memory>

class IconButton;
class ErrorOverlay;
class ExamOverlay;
class TextOverlay;
class ExamRow;
class PosterView;
class LoadingOverlay;
class VideoSurface;
class FootBar;
class HeadBar;
class IdleScreen;

// The playback area beside the side panel: the video surface, the poster,
// the loading, error, exam and text overlays, the head and foot bars, the
// idle screen and a side-panel toggle. Shows one view at a time: idle,
// media (surface or poster with the bars), error, exam or text.
//
// The main window drives it from the Decoder and from input; everything runs
// in the GUI thread:
//   Decoder Started(item, w, h)   -> Start(item row, w, h)
//   Decoder Paint(frame)          -> Frame(frame)             (takes the frame)
//   Decoder Loading(x, text)      -> ShowLoading(x, text)
//   Decoder Downloading(s)        -> foot()->SetAvailable(s)
//   Decoder Playing(s, ...)       -> foot()->SetPosition(s)
//   Decoder Error / failures      -> ShowError(code, number, text)
//   one-second timer while playing -> Activity(false); key presses and hover
//   moves over the area            -> Activity(true)
// Inputs to connect there: head()'s Pin, Minimize, Maximize, Normalize,
// FullScreen, Exit; foot()'s Seek, PlayPause, SidePanelClicked and its gain() and
// rate() Changed; toggle()'s clicked; error()'s Retry, Redownload, GoToExam.
class PlaybackArea : public QWidget {
    Q_OBJECT
public:
    explicit PlaybackArea(QWidget* parent = nullptr);
    ~PlaybackArea() override;

    // A course opens: posterName is its picture in pictureFolder (the storage
    // folder's "data" sub-folder). Rebuilds the video surface when "vgpu",
    // "vhwd" or "vquality" changed since it was built.
    void SetCourse(const QString& posterName, const QString& pictureFolder);
    // The media is open: the foot bar takes the item; a video item (width > 0)
    // starts the surface, an audio item shows its picture (or the course's).
    // The bars show and the idle count restarts.
    void Start(const CourseRow& item, int width, int height);
    // A video frame is due: the surface owns it from here (freed at once when
    // there is no surface). Hides the loading overlay.
    void Frame(AVFrame* frame);
    // Buffering progress: hides the idle screen and the error overlay.
    void ShowLoading(double fraction, const QString& text = {});
    // Hide all, then the error overlay shows code (0 only hides); without
    // mediaButtons it offers no Retry or Redownload (see ErrorOverlay::Show).
    void ShowError(int code, int number = 0, const QString& text = {}, bool mediaButtons = true);
    // Hide all, show the side-panel toggle, pass the exam row (or the page's
    // name and prepared HTML) to the exam or text overlay, then count as
    // activity.
    void ShowExam(ExamRow* exam);
    void ShowText(const CourseRow& item, const QString& html = QString());
    // Hide all, then the idle screen.
    void ShowIdle();
    // Hide all, then the course's picture (when a play stops).
    void ShowPoster();
    // Leaves every view: media shown off; loading, error, exam, text, poster,
    // foot bar and toggle hidden; the surface hidden.
    void HideAll();
    // Side-panel icons of the toggle and the foot bar's side button.
    void SetSidePanel(bool open);
    void SetSidePanelVertical(bool vertical);
    // The idle rule: reset on activity, otherwise one more idle second. On the
    // third idle second the bars hide (and, in full screen, the pointer);
    // the next activity brings them back.
    void Activity(bool reset);

    // Whether pos (in the area's coordinates) lies on a page shown over the
    // picture: the exam or the text overlay. The wheel there scrolls the page
    // and nothing else.
    bool PageAt(const QPoint& pos) const;

    // The surface rectangle for a video of size video in an area of size area.
    static QRect VideoRect(const QSize& area, const QSize& video);

    bool MediaShown() const { return m_mediaShown; }
    int IdleCount() const { return m_idle; }
    HeadBar* head() const { return m_head; }
    FootBar* foot() const { return m_foot; }
    IdleScreen* logo() const { return m_logo; }
    PosterView* image() const { return m_image; }
    LoadingOverlay* load() const { return m_load; }
    ErrorOverlay* error() const { return m_error; }
    ExamOverlay* exam() const { return m_exam; }
    TextOverlay* text() const { return m_text; }
    IconButton* toggle() const { return m_toggle; }
    VideoSurface* surface() const { return m_video.get(); }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void MakeSurface();
    void Relayout();
    void UpdateSideIcons();

    bool m_active = false;     // every child exists
    bool m_mediaShown = false; // a media item is showing
    int m_videoWidth = 1280;
    int m_videoHeight = 720;
    int m_idle = 0; // idle seconds counted by the main window's timer
    bool m_sideOpen = true;
    bool m_sideVertical = false;
    QString m_poster; // the course's picture
    // The settings the surface was made with; -1: no surface yet.
    int m_vgpu = -1;
    int m_vhwd = -1;
    int m_vquality = -1;

    IdleScreen* m_logo;
    HeadBar* m_head;
    PosterView* m_image;
    LoadingOverlay* m_load;
    ExamOverlay* m_exam;
    TextOverlay* m_text;
    IconButton* m_toggle;
    ErrorOverlay* m_error;
    FootBar* m_foot;
    // A child widget too; owned here so it is replaced as one object.
    std::unique_ptr<VideoSurface> m_video;
};
