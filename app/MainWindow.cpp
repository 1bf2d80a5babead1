#include "app/MainWindow.h"

#include "view/ErrorOverlay.h"
#include "widgets/MessageDialog.h"
#include "widgets/IconButton.h"
#include "widgets/FocusRing.h"
#include "app/PlayStats.h"
#include "app/WindowEdges.h"
#include "model/CourseModel.h"
#include "course/ExamOverlay.h"
#include "course/TextOverlay.h"
#include "course/CoursePage.h"
#include "course/ContentRow.h"
#include "course/ExamRow.h"
#include "course/MediaRow.h"
#include "course/SidePanel.h"
#include "course/TextRow.h"
#include "downloads/DownloadQueue.h"
#include "downloads/DownloadsPage.h"
#include "media/Decoder.h"
#include "net/CourseRefresh.h"
#include "net/ExamStartCheck.h"
#include "net/UploadQueue.h"
#include "net/UserRecords.h"
#include "net/VersionCheck.h"
#include "platform/Platform.h"
#include "settings/SettingsPage.h"
#include "store/AppGlobals.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "view/FootBar.h"
#include "view/VolumeControl.h"
#include "view/HeadBar.h"
#include "view/PlaybackArea.h"
#include "view/RateControl.h"
#include "view/BarSlider.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAudioDeviceInfo>
#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QScreen>
#include <QSizeGrip>
#include <QSqlError>
#include <QWheelEvent>
#include <QWindow>
#include <cstdlib>

namespace {
// Playback areas narrower than this put the side panel below them.
constexpr int kWideWidth = 650;
constexpr int kSideWidth = 350;
constexpr int kSeekStep = 10; // seconds per key or mouse-button seek
constexpr int kSeekBackward = 1;
constexpr int kSeekForward = 16;
constexpr int kSeekNearest = 0;

Settings& S() {
    return *Settings::instance();
}
} // namespace

// --- the constructor's steps ------------------------------------------------

MainWindow::MainWindow(QWidget* parent) : QFrame(parent) {
    MakeServers();
    PlayStats::Step("MakeServers");
    MakeFrame();
    PlayStats::Step("MakeFrame");
    MakeDecoder();
    PlayStats::Step("MakeDecoder");
    MakeControls();
    PlayStats::Step("MakeControls");
    StartServers();
    PlayStats::Step("StartServers");
    MakePlatform();
    PlayStats::Step("MakePlatform");
    m_timer.start(1000, this);
    setCursor(Qt::ArrowCursor);
}

void MainWindow::MakeServers() {
    m_network = new QNetworkAccessManager(this);
    m_network->setTransferTimeout(60000);
    m_network->setAutoDeleteReplies(true);
    m_refresh = new CourseRefresh(m_network, this);
    m_uploads = new UploadQueue(m_network, this);
    m_version = new VersionCheck(m_network, this);
}

void MainWindow::MakeFrame() {
    setWindowModality(Qt::NonModal);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFocusPolicy(Qt::ClickFocus);
    setLayoutDirection(Qt::LeftToRight);
    setMinimumSize(352, 198);
    // 900 x 600 where the screen's available area has room for it, less where not.
    const QRect area = AvailableArea();
    resize(WindowEdges::Fit(QRect(area.topLeft(), QSize(900, 600)), area, minimumSize()).size());

    m_largeFont = MakeLargeFont();
    PlayStats::Step("frame.large_font");
    // Made before the side panel: its rows may ask for icons while it builds.
    m_icons = MakeIconTable();
    PlayStats::Step("frame.icons");

    m_grid = new QGridLayout(this);
    m_grid->setSpacing(1);
    m_grid->setContentsMargins(1, 1, 1, 1);
    m_main = new PlaybackArea(this);
    m_grid->addWidget(m_main, 0, 0);
    PlayStats::Step("frame.playback_area");
    m_side = new SidePanel(this, this);
    PlayStats::Step("frame.side_panel");
    m_queue = new DownloadQueue(this);
    m_side->SetDownloads(new DownloadsPage(m_queue));
    // The settings page is made when it is first shown (listing the audio
    // devices alone takes tens of milliseconds, more under load); the queue
    // gets the stored night window now, as the page would give it.
    const QPair<int, int> night = SettingsPage::StoredWindow();
    m_queue->SetWindow(night.first, night.second);
    m_side->SetSettingsMaker(
        [this](QWidget* parent) { return new SettingsPage(m_queue, parent, false); });
    PlayStats::Step("frame.downloads");
    Placement();
    m_grip = new QSizeGrip(this);
    m_grip->setFixedSize(16, 16);
    FocusRing::Install();

    show();
    PlayStats::Step("frame.show");
    // The window manager resizes the window by its edges and the grip.
    new WindowEdges(this, m_grip);
    setCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();
    PlayStats::Step("frame.events");
}

void MainWindow::MakeDecoder() {
    // The audio back-end (its plug-in and its connection to the sound server)
    // starts here, before any play can, rather than in the first play's own
    // start; only the settings page lists the devices, when it is made.
    QAudioDeviceInfo::defaultOutputDevice();
    m_decoder = new Decoder;
    connect(m_decoder, &Decoder::Paint, m_main, &PlaybackArea::Frame);
    connect(m_decoder, &Decoder::Loading, m_main, &PlaybackArea::ShowLoading);
    connect(m_decoder, &Decoder::Started, m_main, &PlaybackArea::Start);
    // Signals of one play arrive in order after those of the play before it.
    connect(m_decoder, &Decoder::Started, this, [this] { m_started = true; });
    connect(m_decoder, &Decoder::Downloading, m_main->foot(), &FootBar::SetAvailable);
    connect(m_decoder, &Decoder::Playing, this, &MainWindow::Position);
    connect(m_decoder, &Decoder::Error, this, &MainWindow::PlayError);
    // The queue may take a played item's file again once the play closed it.
    connect(m_decoder, &Decoder::Closed, m_queue, &DownloadQueue::PlayClosed);
    m_decoder->Resize(int(m_main->width() * devicePixelRatioF()),
                      int(m_main->height() * devicePixelRatioF()));
}

void MainWindow::MakeControls() {
    // The playback area's mouse input and size (eventFilter).
    m_main->installEventFilter(this);
    HeadBar* head = m_main->head();
    connect(head, &HeadBar::Pin, this, &MainWindow::Pin);
    connect(head, &HeadBar::Minimize, this, &QWidget::showMinimized);
    connect(head, &HeadBar::Maximize, this, &QWidget::showMaximized);
    connect(head, &HeadBar::Normalize, this, &MainWindow::ShowNormalFitted);
    connect(head, &HeadBar::FullScreen, this, &MainWindow::EnterFullScreen);
    connect(head, &HeadBar::Exit, this, &QWidget::close);
    FootBar* foot = m_main->foot();
    connect(foot, &FootBar::PlayPause, this, [this] { PlayPause(-1); });
    connect(foot, &FootBar::Seek, this, [this](int second) { m_decoder->Seek(second, kSeekNearest); });
    connect(foot->gain(), &VolumeControl::Changed, this, [this](int v) {
        S().pgain = v;
        m_decoder->SetGain(v / 100.0);
    });
    connect(foot->rate(), &RateControl::Changed, this, &MainWindow::Rate);
    auto toggleSide = [this] {
        const bool show = !m_side->isVisible();
        ShowSidePanel(show);
    };
    connect(foot, &FootBar::SidePanelClicked, this, toggleSide);
    connect(m_main->toggle(), &QAbstractButton::clicked, this, toggleSide);
    connect(m_main->error(), &ErrorOverlay::Retry, this, [this] {
        if (m_media) OpenRow(m_media);
    });
    connect(m_main->error(), &ErrorOverlay::Redownload, this, [this] {
        if (!m_media) return;
        QPointer<MediaRow> media = m_media;
        DeleteMediaFiles(media);
        if (media) OpenRow(media);
    });
    connect(m_main->error(), &ErrorOverlay::GoToExam, this, [this] {
        if (m_gate) OpenRow(m_gate);
    });
    ExamOverlay* exam = m_main->exam();
    exam->SetStartCheck([this](const QByteArray& examId, const ExamOverlay::CheckReply& reply) {
        ExamStartCheck::Send(m_network, m_lid, examId, this, reply);
    });
    exam->SetReport([this](ExamRow* row, const QByteArray& report) { ReportExam(row, report); });
    foot->gain()->Step(S().pgain, false);
    foot->rate()->Step(S().prate, false);
    // The sliders signal only a value that differs from their initial one; the
    // Decoder takes the stored volume and rate in every case (a volume of 50,
    // the slider's own start, would otherwise leave the gain at 1.0).
    m_decoder->SetGain(foot->gain()->slider()->value() / 100.0);
    m_decoder->SetRate((foot->rate()->slider()->value() + 5) / 10.0);
    foot->rate()->SetLabel(QString::asprintf("%01.1fx", (foot->rate()->slider()->value() + 5) / 10.0));
}

void MainWindow::StartServers() {
    connect(m_refresh, &CourseRefresh::Refused, this, [this](int code) {
        EndOpening();
        // The failure is the course's, not a media item's: no Retry/Redownload.
        CloseCourse(code, 0, QString(), false);
    });
    connect(m_refresh, &CourseRefresh::Described, this, &MainWindow::Described);
    connect(m_refresh, &CourseRefresh::Opened, this, &MainWindow::Opened);
    connect(m_refresh, &CourseRefresh::CoverReady, this,
            [this](const QString& name, const QString& folder, const QByteArray& lid, const QByteArray& cid) {
                // A picture of a course the user has left is stored in that
                // course's folder (the fetch did that) and shows at its next opening.
                if (!m_courseOpen || lid != m_lid || cid != m_cid) return;
                m_main->SetCourse(name, folder);
            });
    connect(m_version, &VersionCheck::Checked, this, [this](int notice) {
        if (notice == VersionCheck::None) return;
        // A running exam keeps the playback area until it ends.
        if (m_gate && m_gate->running()) {
            m_notice = notice;
            return;
        }
        ShowNotice(notice);
    });
    connect(m_main->exam(), &ExamOverlay::Ended, this, [this] {
        const int notice = m_notice;
        m_notice = VersionCheck::None;
        if (notice != VersionCheck::None) ShowNotice(notice);
    });
    m_uploads->SendQueued();
    m_version->Start();
}

void MainWindow::ShowNotice(int notice) {
    m_main->ShowError(notice);
    if (notice == VersionCheck::Unsupported) m_side->hide();
}

void MainWindow::MakePlatform() {
    Platform* platform = Platform::instance();
    connect(platform, &Platform::MediaKey, this, [this] {
        PlayPause(-1);
        if (m_playing) activateWindow();
    });
    connect(platform, &Platform::MediaPlay, this, [this] { PlayPause(1); });
    connect(platform, &Platform::MediaPause, this, [this] { PlayPause(0); });
}

MainWindow::~MainWindow() {
    delete m_decoder; // stops the play and joins its threads
    Platform::instance()->KeepAwake(false);
    Platform::instance()->MediaState(QString(), false);
}

// --- courses -----------------------------------------------------------------

void MainWindow::Course(const QByteArray& lid, const QByteArray& cid) {
    if (m_courseOpen) return;
    m_courseOpen = true;
    // Opened from the keyboard: the course page takes the keyboard when it shows.
    m_keyboardOpening = m_side->isAncestorOf(QApplication::focusWidget());
    setCursor(Qt::WaitCursor);
    m_side->setEnabled(false);
    m_main->ShowLoading(0, QString());
    QCoreApplication::processEvents();

    CourseRecord record;
    QSqlError error;
    if (!CourseRecord::Load(lid, cid, &record, &error)) {
        // On a database error the opening state stays: "Reset APP" is the way on.
        if (DbError(error)) return;
        m_courseOpen = false;
        EndOpening();
        m_main->ShowIdle();
        return;
    }
    m_lid = lid;
    m_cid = cid;
    m_refresh->RefreshCourse(record);
}

void MainWindow::Opened(const CourseOpening& opening) {
    m_lid = opening.lid;
    m_cid = opening.cid;
    m_folder.setPath(opening.folder);
    setWindowTitle(opening.title);
    m_decoder->SetCourse(opening.folder, opening.remoteBase);
    // The overlays' pictures are in the storage folder's "data" sub-folder.
    const QString data = m_folder.filePath(QStringLiteral("data"));
    m_main->exam()->SetFolder(data);
    m_main->text()->SetFolder(data);
    m_side->OpenCourse(opening.folder, opening.info, opening.data, opening.userRecord);
    EndOpening();
    if (m_keyboardOpening) m_side->FocusPage();
    m_keyboardOpening = false;
}

void MainWindow::DescribeCourse(const QByteArray& lid, const QByteArray& cid) {
    // Once a run: a course the server does not describe keeps its placeholder
    // until it is opened, and a reload does not ask again.
    const QByteArray key = lid + cid;
    if (m_described.contains(key)) return;
    m_described.insert(key);
    CourseRecord record;
    if (CourseRecord::Load(lid, cid, &record)) m_refresh->Describe(record);
}

void MainWindow::Described(const QByteArray&, const QByteArray&) {
    // The library shows the new name and description; an open course or
    // another page is left as it is (the library reloads when it is shown).
    if (!m_courseOpen) m_side->RefreshLibrary();
}

void MainWindow::EndOpening() {
    setCursor(Qt::ArrowCursor);
    m_side->setEnabled(true);
}

void MainWindow::CloseCourse(int code, int number, const QString& text) {
    CloseCourse(code, number, text, true);
}

void MainWindow::CloseCourse(int code, int number, const QString& text, bool mediaButtons) {
    if (!m_courseOpen) return;
    if (code == 0 && ExamCheck()) return;
    // Closed from the keyboard (on the course page or the playback area): the
    // library takes it.
    QWidget* focused = QApplication::focusWidget();
    const bool keyboard = focused && (m_side->isAncestorOf(focused) || focused == m_main ||
                                      m_main->isAncestorOf(focused) || m_keyboardOpening);
    m_keyboardOpening = false;
    Stop(true, false);
    m_courseOpen = false;
    QCoreApplication::processEvents();
    if (code != 0)
        m_main->ShowError(code, number, text, mediaButtons);
    else
        m_main->ShowIdle();
    ShowSidePanel(true);
    m_side->ShowLibrary();
    if (keyboard) m_side->FocusPage();
}

void MainWindow::ShowIdle() {
    m_main->ShowIdle();
}

void MainWindow::AddDownload(MediaRow* row, bool low) {
    if (!row || !m_queue) return;
    const CourseRow& item = row->row();
    m_queue->Add(m_lid, m_cid, item.id, low, item.size[low ? 1 : 0], item.name);
}

void MainWindow::DeleteMediaFiles(MediaRow* row) {
    if (!row) return;
    // Only the row open now is torn down (the last media played may be long
    // closed while a text page or an exam is open).
    if (row == m_row) Stop(false, false);
    for (bool low : {false, true}) {
        const QString path = CourseModel::MediaPath(row->folder(), row->id(), low);
        ReleaseFile(path);
        QFile::remove(path);
    }
}

void MainWindow::ReleaseFile(const QString& path) {
    if (m_queue) m_queue->ReleaseFile(path);
}

bool MainWindow::DbError(const QSqlError& error) {
    if (error.type() == QSqlError::NoError) return false;
    auto* dialog = new MessageDialog(this);
    dialog->AddButton(tr("Reset APP"), [] { Database::Reset(); });
    // The driver's text is shown as plain text inside the rich-text notice.
    dialog->SetText(QStringLiteral("<div>") + tr("DB %1 Error.").arg(int(error.type())) +
                        QStringLiteral("</div></div>") + error.driverText().toHtmlEscaped() +
                        QStringLiteral("</div>"),
                    true);
    return true;
}

void MainWindow::ReportExam(ExamRow* exam, const QByteArray& report) {
    if (!exam) return;
    m_uploads->QueueUpload(UploadQueue::Exam, m_lid, m_cid, report, false);
    if (!exam->passed()) return;
    // The pass opens the gated rows now (the row's flag) and at the next
    // opening without network (the stored user record).
    QJsonObject record = UserRecords::Load(m_lid);
    if (CourseModel::AddPassedExam(&record, exam->id())) UserRecords::Store(m_lid, record);
}

bool MainWindow::ExamCheck() {
    if (!m_gate || !m_gate->running()) return false;
    auto* dialog = new MessageDialog(this);
    dialog->AddButton(QCoreApplication::translate("MessageDialog", "Close"));
    dialog->SetText(tr("Exam Active."), true);
    return true;
}

// --- decoder: rows and the current play ---------------------------------------

void MainWindow::OpenRow(ContentRow* row) {
    if (!row || row == m_row || m_decoder->PendingPlays() > 1 || ExamCheck()) return;
    // Opened from the keyboard: the keyboard follows to what opens.
    const bool keyboard = row->hasFocus();
    Stop(false, false);
    m_main->ShowLoading(0, QString());
    m_gate = row->gate();
    if (m_gate && !m_gate->passed()) {
        m_main->ShowError(5);
        return;
    }
    m_row = row;
    row->SetSelected(true);
    if (auto* media = qobject_cast<MediaRow*>(row)) {
        m_media = media;
        m_started = false;
        m_positioned = false;
        // A download of this very file stops and closes it before playback opens it.
        m_queue->SetPaused(true, media->id());
        m_decoder->Play(media->row());
        // The player's keys work from the playback area.
        if (keyboard) m_main->setFocus(Qt::TabFocusReason);
    } else if (auto* exam = qobject_cast<ExamRow*>(row)) {
        m_gate = exam;
        m_main->ShowExam(exam);
        if (keyboard && !FocusRing::FocusFirstIn(m_main->exam()))
            m_main->exam()->setFocus(Qt::TabFocusReason);
    } else if (auto* page = qobject_cast<TextRow*>(row)) {
        m_main->ShowText(row->row(), page->text());
        if (keyboard) m_main->text()->setFocus(Qt::TabFocusReason);
    }
}

void MainWindow::Stop(bool keepView, bool wait) {
    PlayPause(0);
    if (!keepView) m_main->ShowPoster();
    if (m_row) {
        m_row->SetSelected(false);
        if (qobject_cast<MediaRow*>(m_row.data())) {
            const QByteArray id = m_row->id();
            // A play that never reported a position (stopped while opening,
            // failed, replaced) keeps the stored resume point.
            if (m_positioned) StoreResumePoint(id, m_second);
            const QByteArray payload = m_watch.Close(id);
            if (!payload.isEmpty())
                m_uploads->QueueUpload(UploadQueue::Watch, m_lid, m_cid, payload, m_closing);
            m_second = 0;
            m_started = false;
            m_positioned = false;
            m_storedSecond = -1;
            m_main->foot()->SetPosition(0);
            m_decoder->Stop(wait);
            // The queue resumes; it leaves this item's file alone until the
            // decoder reports the play closed (Decoder::Closed).
            m_queue->SetPaused(false, QByteArray());
        }
    } else if (wait) {
        m_decoder->Stop(true);
    }
    m_row = nullptr;
    m_gate = nullptr;
}

void MainWindow::PlayPause(int mode) {
    if (!m_decoder) return;
    m_main->Activity(true);
    m_playing = m_decoder->PlayPause(mode);
    m_main->foot()->SetPlaying(m_playing);
    // Keep the desktop awake exactly while something plays.
    Platform::instance()->KeepAwake(m_playing && m_media);
    Platform::instance()->MediaState(m_media ? m_media->row().name : QString(), m_playing);
}

void MainWindow::Rate(int step) {
    S().prate = step;
    const double rate = (step + 5) / 10.0;
    m_decoder->SetRate(rate);
    m_main->foot()->rate()->SetLabel(QString::asprintf("%01.1fx", rate));
    if (step > 5 && !S().pratea) {
        auto* dialog = new MessageDialog(this);
        dialog->AddButton(tr("Understand"), [] {
            S().pratea = true;
            S().Write(QStringLiteral("pratea"), QByteArrayLiteral("1"));
        });
        dialog->SetText(tr("Rate Computation."), true);
    }
}

void MainWindow::Position(int second, bool afterSeek) {
    if (second < 0) {
        PlayPause(second == -1 ? 1 : 0);
        ShowSidePanel(true);
        return;
    }
    // A report of an earlier play, still queued when the next began, or of a
    // play already stopped, moves nothing.
    if (!m_started || !qobject_cast<MediaRow*>(m_row.data())) return;
    m_positioned = true;
    const int before = m_watch.stretches().size();
    m_watch.Position(second, afterSeek);
    m_second = second;
    m_main->foot()->SetPosition(second);
    const bool resume = m_storedSecond < 0 || std::abs(second - m_storedSecond) >= kResumeEvery;
    if (resume) StoreResumePoint(m_row->id(), second);
    // The watched stretches are kept as they grow (with the resume point and
    // when a seek finishes one), so that a kill or a crash loses at most the
    // last few seconds: the next start queues what was kept.
    if (resume || m_watch.stretches().size() != before)
        UploadQueue::KeepWatch(m_lid, m_cid, m_watch.Pending(m_row->id()));
}

void MainWindow::StoreResumePoint(const QByteArray& id, int second) {
    Decoder::StoreSecond(id, second);
    m_storedSecond = second;
}

void MainWindow::PlayError(int code, int number, const QString& text) {
    Stop(false, false);
    ShowSidePanel(true);
    m_main->ShowError(code, number, text);
}

void MainWindow::SeekBy(int seconds, int mode) {
    m_decoder->Seek(m_second + seconds, mode);
}

// --- frame ---------------------------------------------------------------------

void MainWindow::ShowSidePanel(bool show) {
    m_side->setVisible(show);
    m_main->SetSidePanel(show);
}

void MainWindow::Placement() {
    const bool wide = width() > kWideWidth;
    const int compact = wide ? 0 : 1;
    if (compact == m_compact) return;
    m_compact = compact;
    m_main->SetSidePanelVertical(!wide);
    m_side->setMaximumWidth(wide ? kSideWidth : QWIDGETSIZE_MAX);
    m_grid->removeWidget(m_side);
    if (wide)
        m_grid->addWidget(m_side, 0, 1);
    else
        m_grid->addWidget(m_side, 1, 0);
}

void MainWindow::Pin() {
    m_pinned = !m_pinned;
    Platform::instance()->Topmost(this, m_pinned);
    m_main->head()->SetPinned(m_pinned);
}

void MainWindow::ToggleFullScreen() {
    if (isFullScreen())
        LeaveFullScreen();
    else
        EnterFullScreen();
}

void MainWindow::EnterFullScreen() {
    if (isFullScreen()) return;
    m_maximizedBeforeFullScreen = isMaximized();
    showFullScreen();
}

void MainWindow::LeaveFullScreen() {
    if (!isFullScreen()) return;
    if (m_maximizedBeforeFullScreen)
        showMaximized();
    else
        ShowNormalFitted();
}

QRect MainWindow::AvailableArea() const {
    const QScreen* s = screen();
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

void MainWindow::ShowNormalFitted() {
    // The size the window returns to may have been set on another screen, or
    // before a panel took part of this one.
    const QRect normal = normalGeometry();
    showNormal();
    if (!normal.isValid()) return;
    const QRect fitted = WindowEdges::Fit(normal, AvailableArea(), minimumSize());
    if (fitted != geometry()) setGeometry(fitted);
}

// --- controls: the bindings' actions ------------------------------------------

void MainWindow::Run(PlayerAction action) {
    FootBar* foot = m_main->foot();
    const int gainStep = foot->gain()->slider()->singleStep();
    switch (action) {
    case PlayerAction::PlayPause:
        PlayPause(-1);
        break;
    case PlayerAction::RateDown:
        foot->rate()->Step(-1, true);
        break;
    case PlayerAction::RateUp:
        foot->rate()->Step(1, true);
        break;
    case PlayerAction::SeekBack:
        SeekBy(-kSeekStep, kSeekBackward);
        break;
    case PlayerAction::SeekForward:
        SeekBy(kSeekStep, kSeekForward);
        break;
    case PlayerAction::GainUp:
        foot->gain()->Step(gainStep, true);
        break;
    case PlayerAction::GainDown:
        foot->gain()->Step(-gainStep, true);
        break;
    case PlayerAction::FullScreen:
        ToggleFullScreen();
        break;
    case PlayerAction::Back:
        if (isFullScreen())
            LeaveFullScreen();
        else
            m_side->Back();
        break;
    }
}

void MainWindow::keyPressEvent(QKeyEvent* e) {
    m_main->Activity(true);
    const PlayerBinding* b =
        PlayerBindings::Find(PlayerBinding::Key, e->key(), e->modifiers(), PlayerBinding::Window);
    // Return and Enter that a control of the side panel left alone (a search
    // field, a drop-down) are not the playback area's; F11 is the window's anywhere.
    if (b && b->action == PlayerAction::FullScreen && b->code != Qt::Key_F11 &&
        m_side->isAncestorOf(QApplication::focusWidget()))
        b = nullptr;
    if (!b) {
        QFrame::keyPressEvent(e);
        return;
    }
    Run(b->action);
    e->accept();
}

void MainWindow::mouseReleaseEvent(QMouseEvent* e) {
    const PlayerBinding* b =
        PlayerBindings::Find(PlayerBinding::Release, e->button(), e->modifiers(), PlayerBinding::Window);
    if (b)
        Run(b->action);
    else
        QFrame::mouseReleaseEvent(e);
}

// --- events --------------------------------------------------------------------

void MainWindow::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    Placement();
    if (m_grip) {
        m_grip->move(width() - m_grip->width(), height() - m_grip->height());
        m_grip->raise();
    }
}

void MainWindow::closeEvent(QCloseEvent* e) {
    e->ignore();
    if (ExamCheck()) return;
    hide();
    QCoreApplication::processEvents();
    m_closing = true;
    Stop(true, true);
    S().Write(QStringLiteral("prate"), S().prate);
    S().Write(QStringLiteral("pgain"), S().pgain);
    QCoreApplication::quit();
}

void MainWindow::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange && m_main) {
        m_main->head()->SetWindowState(isMaximized(), isFullScreen());
        m_main->Activity(true);
    }
    QFrame::changeEvent(e);
}

bool MainWindow::event(QEvent* e) {
    if (Settings::instance() && S().ppause && m_decoder) {
        if (e->type() == QEvent::WindowActivate)
            PlayPause(1);
        else if (e->type() == QEvent::WindowDeactivate)
            PlayPause(0);
    }
    return QFrame::event(e);
}

void MainWindow::timerEvent(QTimerEvent* e) {
    if (e->timerId() == m_timer.timerId()) {
        if (m_playing) m_main->Activity(false);
        return;
    }
    QFrame::timerEvent(e);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched != m_main) return QFrame::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        m_dragging = me->button() == Qt::LeftButton && !isFullScreen();
        m_dragAnchor = me->globalPos();
        m_dragByHand = false;
        break;
    }
    case QEvent::MouseButtonRelease: {
        m_dragging = false;
        auto* me = static_cast<QMouseEvent*>(e);
        if (auto* b = PlayerBindings::Find(PlayerBinding::Release, me->button(), me->modifiers(),
                                           PlayerBinding::Area))
            Run(b->action);
        break;
    }
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (auto* b = PlayerBindings::Find(PlayerBinding::DoubleClick, me->button(), me->modifiers(),
                                           PlayerBinding::Area))
            Run(b->action);
        break;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            const QPoint global = static_cast<QMouseEvent*>(e)->globalPos();
            // Past the drag distance (a click or a double click moves
            // nothing), the window manager moves the window, so the desktop's
            // snapping and tiling apply. Without one that can, it is moved here.
            if (!m_dragByHand &&
                (global - m_dragAnchor).manhattanLength() < QApplication::startDragDistance())
                break;
            if (!m_dragByHand && windowHandle() && windowHandle()->startSystemMove()) {
                m_dragging = false;
                break;
            }
            m_dragByHand = true;
            move(pos() + global - m_dragAnchor);
            m_dragAnchor = global;
        }
        break;
    case QEvent::Resize:
        if (m_decoder)
            m_decoder->Resize(int(m_main->width() * devicePixelRatioF()),
                              int(m_main->height() * devicePixelRatioF()));
        break;
    case QEvent::Wheel: {
        auto* we = static_cast<QWheelEvent*>(e);
        // An exam or a text page scrolls by the wheel; at its ends the wheel
        // comes on to the area and stops here, the volume left alone.
        if (m_main->PageAt(we->position().toPoint())) return true;
        const int turn = we->angleDelta().y() > 0 ? 1 : -1;
        if (auto* b = PlayerBindings::Find(PlayerBinding::Wheel, turn, we->modifiers(), PlayerBinding::Area))
            Run(b->action);
        return true;
    }
    case QEvent::HoverMove:
        m_main->Activity(true);
        break;
    default:
        break;
    }
    return false;
}
