#pragma once
#include "course/ContentRow.h"
#include "course/ExamRow.h"
#include "course/MediaRow.h"
#include "course/PanelHost.h"
#include "app/PlayerBindings.h"
#include "net/WatchRecord.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QDir>
#include <QFrame>
#include <QHash>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QSet>

class CourseRefresh;
class Decoder;
class QGridLayout;
class QNetworkAccessManager;
class QSizeGrip;
class DownloadQueue;
class QSqlError;
class UploadQueue;
class VersionCheck;
class ExamRow;
class PlaybackArea;
class SidePanel;
struct CourseOpening;

// The single top-level window and the hub of the running program: it owns the
// playback area, the side panel with every page, the Decoder and the network
// client of the application server; it turns input (keys, mouse, media key,
// window focus) into player actions, routes rows opened on the course page to
// the overlays or the player, keeps the position and the watched stretches of
// the playing item, and stores the rate and volume when it closes.
//
// Its parts, as its constructor makes them and as MainWindow.cpp is laid out:
//   frame     the layout, the playback area (PlaybackArea), the side panel (SidePanel)
//             with its pages, the size grip, the placement of the two
//   decoder   the media engine (Decoder) and the current play: its row, its
//             position, resume point and watched stretches
//   controls  head and foot bars, overlays, and the key and mouse bindings
//             (PlayerBindings) run through Run
//   servers   the application server's client: course refresh and
//             description, uploads, the version notice
//   platform  media key, keep-awake, topmost
//
// Lives in the GUI thread from start-up until the event loop ends. The
// Decoder's signals arrive queued from its threads.
class MainWindow : public QFrame, public PanelHost {
    Q_OBJECT
public:
    // Shows itself during construction.
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // PanelHost: what the pages ask of the window.
    void Course(const QByteArray& lid, const QByteArray& cid) override;
    void CloseCourse(int code, int number, const QString& text) override;
    void DescribeCourse(const QByteArray& lid, const QByteArray& cid) override;
    void OpenRow(ContentRow* row) override;
    void ShowIdle() override;
    void AddDownload(MediaRow* row, bool low) override;
    void DeleteMediaFiles(MediaRow* row) override;
    void ReleaseFile(const QString& path) override;
    // false for an error of type 0; otherwise shows the database error dialog
    // over the window and returns true.
    bool DbError(const QSqlError& error) override;
    QFont LargeFont() const override { return m_largeFont; }
    QPixmap Icon(const QString& key) const override { return m_icons.value(key); }

    // Ends the current play. keepView leaves the playback area as it is
    // (otherwise the course's picture shows); wait joins the Decoder's thread
    // (only when the program ends).
    void Stop(bool keepView, bool wait);
    // 1 play, 0 pause, -1 toggle.
    void PlayPause(int mode);
    // The playback-rate step 0..35; rate = (step + 5) / 10.
    void Rate(int step);
    // Runs an action of the key and mouse bindings.
    void Run(PlayerAction action);
    // When an exam runs, says so in a dialog and returns true.
    bool ExamCheck();
    // The exam overlay's report: queued as an exam upload; a passed exam is
    // added to the library's stored user record.
    void ReportExam(ExamRow* exam, const QByteArray& report);

    PlaybackArea* playbackArea() const { return m_main; }
    SidePanel* sidePanel() const { return m_side; }
    DownloadQueue* downloadQueue() const { return m_queue; }
    Decoder* decoder() const { return m_decoder; }
    UploadQueue* uploads() const { return m_uploads; }
    QNetworkAccessManager* network() const { return m_network; }
    bool courseOpen() const { return m_courseOpen; }
    bool playing() const { return m_playing; }
    int currentSecond() const { return m_second; }
    ContentRow* currentRow() const { return m_row; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool event(QEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // --- the constructor's steps, in their order ------------------------------
    void MakeServers();  // the clients; before the frame, whose library asks for descriptions
    void MakeFrame();    // layout, playback area, side panel and pages; shows the window
    void MakeDecoder();  // the media engine and its signals
    void MakeControls(); // head and foot bars, overlays, stored volume and rate
    void StartServers(); // the clients' signals; queued uploads and the version check go out
    void MakePlatform(); // media key

    // --- frame ------------------------------------------------------------------
    void Placement();
    void ShowSidePanel(bool show);
    void ToggleFullScreen();
    // Full screen on, remembering whether the window was maximized.
    void EnterFullScreen();
    // Back to the state before full screen: maximized, or the normal size.
    void LeaveFullScreen();
    // The normal state, at the normal size fitted into the screen's available area.
    void ShowNormalFitted();
    // The available area (panels excluded) of the screen the window is on.
    QRect AvailableArea() const;
    void Pin();

    QFont m_largeFont;
    QHash<QString, QPixmap> m_icons;
    QGridLayout* m_grid = nullptr;
    QSizeGrip* m_grip = nullptr;
    PlaybackArea* m_main = nullptr;
    SidePanel* m_side = nullptr;
    DownloadQueue* m_queue = nullptr; // the download queue; its page is in the side panel
    int m_compact = -1;
    bool m_pinned = false;
    bool m_maximizedBeforeFullScreen = false;
    bool m_dragging = false;
    // The window manager could not take the drag: the window moves itself.
    bool m_dragByHand = false;
    bool m_closing = false;
    QPoint m_dragAnchor;
    QBasicTimer m_timer; // the coarse one-second tick

    // --- courses ----------------------------------------------------------------
    void Opened(const CourseOpening& opening);
    void Described(const QByteArray& lid, const QByteArray& cid);
    void CloseCourse(int code, int number, const QString& text, bool mediaButtons);
    void EndOpening();

    bool m_courseOpen = false;
    // The opening began from the keyboard on the side panel.
    bool m_keyboardOpening = false;
    QByteArray m_lid;
    QByteArray m_cid;
    QDir m_folder;
    QSet<QByteArray> m_described; // courses whose description was asked for in this run

    // --- decoder and the current play -------------------------------------------
    void Position(int second, bool afterSeek);
    void StoreResumePoint(const QByteArray& id, int second);
    void PlayError(int code, int number, const QString& text);
    void SeekBy(int seconds, int mode);

    // A thread object that moves itself into its thread: it cannot have a
    // parent, so the window owns it directly and deletes it last.
    Decoder* m_decoder = nullptr;
    bool m_playing = false;
    int m_second = 0;
    // The current play has been opened by the Decoder (its Started came):
    // position reports before that belong to an earlier play.
    bool m_started = false;
    // The current play reported a position: only then is its second a resume
    // point worth storing.
    bool m_positioned = false;
    // The second last written as the current play's resume point (-1: none
    // yet). While an item plays the point is written every kResumeEvery
    // seconds of position change, so that a crash or a kill costs at most that.
    int m_storedSecond = -1;
    static constexpr int kResumeEvery = 10;
    WatchRecord m_watch;
    QPointer<ContentRow> m_row; // the content row last opened
    QPointer<MediaRow> m_media; // the media row handed to the Decoder
    QPointer<ExamRow> m_gate;   // the exam gating the row, or the exam shown

    // --- servers ----------------------------------------------------------------
    QNetworkAccessManager* m_network = nullptr;
    CourseRefresh* m_refresh = nullptr;
    UploadQueue* m_uploads = nullptr;
    VersionCheck* m_version = nullptr;
    // A version notice that came while an exam ran; shown when the exam ends.
    int m_notice = 0;
    void ShowNotice(int notice);
};
