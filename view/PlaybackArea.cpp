#include "view/PlaybackArea.h"

#include "view/ErrorOverlay.h"
#include "view/LoadingOverlay.h"
#include "widgets/IconButton.h"
#include "course/ExamOverlay.h"
#include "course/TextOverlay.h"
#include "store/Settings.h"
#include "view/PosterView.h"
#include "view/CpuSurface.h"
#include "view/GlSurface.h"
#include "view/FootBar.h"
#include "view/HeadBar.h"
#include "view/IdleScreen.h"

#include <QApplication>
#include <QDir>
#include <QResizeEvent>

#include <cmath>

namespace {
// The side-panel toggle sits this far from the bottom and end corners; the
// band of that height along the bottom is where it (and the exam clock) show.
constexpr int kToggleBand = 48;
// The least page height worth keeping clear bands for.
constexpr int kLeastPage = 80;
struct SurfaceSettings {
    int vgpu = 0;
    int vhwd = 0;
    int vquality = 1;
};

SurfaceSettings CurrentSurfaceSettings() {
    SurfaceSettings s;
    if (const Settings* settings = Settings::instance()) {
        s.vgpu = settings->GpuSurface();
        s.vhwd = settings->vhwd;
        s.vquality = settings->vquality;
    }
    return s;
}
} // namespace

PlaybackArea::PlaybackArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("main"));
    setMinimumSize(250, 197);
    setAttribute(Qt::WA_Hover, true);
    // Tab stops here, and the player's keys (Space, arrows, brackets, Return)
    // then reach the window. A click leaves the keyboard with the window.
    setFocusPolicy(Qt::TabFocus);

    m_logo = new IdleScreen(this);
    m_head = new HeadBar(this);
    m_image = new PosterView(this);
    m_image->hide();
    m_load = new LoadingOverlay(this);
    m_exam = new ExamOverlay(this);
    m_exam->hide();
    m_text = new TextOverlay(this);
    m_text->hide();
    m_toggle = new IconButton(QStringLiteral("side_on"), tr("Toggle Sidebar"), 22, 34, 0, 0, this);
    m_toggle->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0.4); border-radius: 3px"));
    m_toggle->hide();
    m_error = new ErrorOverlay(this);
    m_foot = new FootBar(this);
    m_foot->hide();
    UpdateSideIcons();
    // The window is frameless: its close, minimise and move live in the head
    // bar, which therefore stays above every overlay.
    m_head->raise();
    m_active = true;
}

PlaybackArea::~PlaybackArea() = default;

void PlaybackArea::MakeSurface() {
    const SurfaceSettings s = CurrentSurfaceSettings();
    if (m_video && s.vgpu == m_vgpu && s.vhwd == m_vhwd && s.vquality == m_vquality) return;
    m_video.reset();
    if (s.vgpu)
        m_video = std::make_unique<GlSurface>(s.vquality, this);
    else
        m_video = std::make_unique<CpuSurface>(this);
    m_vgpu = s.vgpu;
    m_vhwd = s.vhwd;
    m_vquality = s.vquality;
    // Beneath every other child.
    m_video->Widget()->lower();
    m_video->Start(m_mediaShown ? m_videoWidth : 0, m_videoHeight);
    Relayout();
}

void PlaybackArea::SetCourse(const QString& posterName, const QString& pictureFolder) {
    m_load->Hide();
    m_image->SetFolder(QDir(pictureFolder));
    m_exam->SetFolder(pictureFolder);
    m_text->SetFolder(pictureFolder);
    m_poster = posterName;
    // A picture that arrives late (a slow first opening) waits for the next
    // stop: it never covers media that already plays.
    if (!m_mediaShown) m_image->SetImage(posterName);
    MakeSurface();
}

void PlaybackArea::Start(const CourseRow& item, int width, int height) {
    m_mediaShown = true;
    m_videoWidth = width;
    m_videoHeight = height;
    m_foot->SetMedia(item);
    m_load->Hide();
    m_image->hide();
    if (width <= 0) {
        m_image->SetImage(item.img.isEmpty() ? m_poster : item.img);
        if (m_video) m_video->Start(0, 0);
    } else {
        if (!m_video) MakeSurface();
        m_video->Start(width, height);
    }
    m_idle = 0;
    m_foot->show();
    m_head->show();
    setCursor(Qt::ArrowCursor);
    Relayout();
}

void PlaybackArea::Frame(AVFrame* frame) {
    if (m_video)
        m_video->SetFrame(frame);
    else
        av_frame_free(&frame);
    if (m_load->isVisible()) m_load->Hide();
}

void PlaybackArea::ShowLoading(double fraction, const QString& text) {
    m_logo->hide();
    m_error->hide();
    m_load->ShowLoading(fraction, text);
}

void PlaybackArea::ShowError(int code, int number, const QString& text, bool mediaButtons) {
    HideAll();
    m_error->Show(code, number, text, mediaButtons);
}

void PlaybackArea::ShowExam(ExamRow* exam) {
    HideAll();
    m_toggle->show();
    m_exam->Show(exam);
    Activity(true);
}

void PlaybackArea::ShowText(const CourseRow& item, const QString& html) {
    HideAll();
    m_toggle->show();
    m_text->Show(item.nameKey, html);
    Activity(true);
}

void PlaybackArea::ShowIdle() {
    HideAll();
    m_logo->show();
}

void PlaybackArea::ShowPoster() {
    HideAll();
    m_image->SetImage(m_poster);
}

void PlaybackArea::HideAll() {
    m_mediaShown = false;
    m_load->Hide();
    m_error->hide();
    m_exam->hide();
    m_exam->Leave();
    m_text->hide();
    m_image->hide();
    m_foot->hide();
    m_toggle->hide();
    if (m_video) m_video->Start(0, 0);
}

void PlaybackArea::SetSidePanel(bool open) {
    m_sideOpen = open;
    UpdateSideIcons();
}

void PlaybackArea::SetSidePanelVertical(bool vertical) {
    m_sideVertical = vertical;
    UpdateSideIcons();
}

void PlaybackArea::UpdateSideIcons() {
    const QString name = !m_sideOpen      ? QStringLiteral("side")
                         : m_sideVertical ? QStringLiteral("side_on_v")
                                          : QStringLiteral("side_on");
    m_toggle->SetIcon(name);
    m_foot->SetSideIcon(name);
}

void PlaybackArea::Activity(bool reset) {
    if (!m_active) return;
    // The head and foot bars stay while one of their controls has the
    // keyboard focus: a keyboard user is working them.
    const QWidget* focus = QApplication::focusWidget();
    if (focus && (m_foot->isAncestorOf(focus) || m_head->isAncestorOf(focus))) reset = true;
    if (reset) {
        m_idle = 0;
    } else if (++m_idle != 3) {
        return;
    }
    m_foot->setVisible(m_mediaShown && m_idle == 0);
    const bool head = m_idle == 0;
    if (m_head->isHidden() == head) {
        m_head->setVisible(head);
        const bool blank = window()->isFullScreen() && m_idle != 0;
        setCursor(blank ? Qt::BlankCursor : Qt::ArrowCursor);
    }
}

bool PlaybackArea::PageAt(const QPoint& pos) const {
    for (const QWidget* page : {static_cast<const QWidget*>(m_exam), static_cast<const QWidget*>(m_text)})
        if (page->isVisible() && page->geometry().contains(pos)) return true;
    return false;
}

QRect PlaybackArea::VideoRect(const QSize& area, const QSize& video) {
    const int w = area.width();
    const int h = area.height();
    if (video.width() <= 0 || video.height() <= 0) return QRect(0, 0, w, h);
    const int fitHeight = int(std::lround(double(w) * video.height() / video.width()));
    if (h < fitHeight) {
        const int fitWidth = int(std::lround(double(h) * video.width() / video.height()));
        return QRect((w - fitWidth) / 2, 0, fitWidth, h);
    }
    return QRect(0, (h - fitHeight) / 2, w, fitHeight);
}

void PlaybackArea::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Relayout();
}

void PlaybackArea::Relayout() {
    const int w = width();
    const int h = height();
    m_logo->setGeometry(0, 0, w, h);
    m_head->setGeometry(0, 0, w, m_head->height());
    if (!m_active) return;
    if (m_video) m_video->SetGeometry(VideoRect(size(), QSize(m_videoWidth, m_videoHeight)));
    const QRect all(0, 0, w, h);
    m_load->setGeometry(all);
    m_exam->setGeometry(all);
    m_text->setGeometry(all);
    // The head bar and the toggle (with the exam clock beside it) keep their
    // bands; in a very low area the page takes the whole height instead.
    const int top = m_head->height();
    const QMargins bands = h - top - kToggleBand >= kLeastPage ? QMargins(0, top, 0, kToggleBand) : QMargins();
    m_exam->KeepClear(bands);
    m_text->KeepClear(bands);
    m_image->setGeometry(all);
    m_error->setGeometry(all);
    m_toggle->move(w - kToggleBand, h - kToggleBand);
    m_foot->setGeometry(0, h - m_foot->height(), w, m_foot->height());
}
