/*
 * Shows the playback state of one media item and turns input into signals. SetMedia prepares the
 * bar for a new item; after that SetPosition and SetAvailable move it on, both measured against
 * the range that SetMedia gave the slider. The slider's valueChanged is wired straight to Seek, so
 * code that sets the slider itself must block its signals, or the display would trigger a seek.
 * The index of the shown chapter is remembered to avoid setting the same label again with each
 * position.
 */
#include "view/FootBar.h"

#include "widgets/IconButton.h"
#include "store/Settings.h"
#include "view/TimeLabel.h"
#include "view/VolumeControl.h"
#include "view/RateControl.h"
#include "view/BarSlider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
// Widest name in pixels before it is elided.
constexpr int kNameWidth = 300;

// Direction mark, then the name elided on the right with the label's font.
QString Named(QLabel* label, const QString& name) {
    // The mark is a strong direction character placed first, so the name's direction follows the
    // setting and not its own first letter. Without settings the right-to-left mark is used.
    const Settings* settings = Settings::instance();
    const QChar mark = settings && settings->ltr ? QChar(0x200E) : QChar(0x200F);
    // Applies the label's style sheet now; before that the metrics would be those of the default
    // font and the name would be cut at the wrong place.
    label->ensurePolished();
    return mark + label->fontMetrics().elidedText(name, Qt::ElideRight, kNameWidth);
}
} // namespace

FootBar::FootBar(QWidget* parent)
    : QFrame(parent), m_playIcon(QStringLiteral(":/img/play.svg")),
      m_pauseIcon(QStringLiteral(":/img/pause.svg")) {
    setFixedHeight(125);
    setStyleSheet(
        QStringLiteral("FootBar {background: QLinearGradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 rgba(0, 0, "
                       "0, 0), stop: 1 rgba(0, 0, 0, 0.8));}"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 0, 10, 0);
    column->setSpacing(0);
    // Pushes the rows to the bottom edge; the space above them shows only the gradient.
    column->addStretch();

    auto* info = new QHBoxLayout;
    info->setContentsMargins(10, 0, 10, 5);
    m_time = new TimeLabel(this);
    m_time->setText(QStringLiteral("00:00:00"));
    m_time->setFixedSize(110, 18);
    m_time->setContentsMargins(0, 0, 0, 0);
    m_time->setStyleSheet(QStringLiteral("font-size: 14px"));
    m_time->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    info->addWidget(m_time, 0, Qt::AlignBottom);
    auto* names = new QVBoxLayout;
    m_title = new QLabel(this);
    m_title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold"));
    m_title->setTextFormat(Qt::PlainText);
    names->addWidget(m_title);
    m_chapter = new QLabel(this);
    m_chapter->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: bold"));
    m_chapter->setTextFormat(Qt::PlainText);
    m_chapter->hide();
    names->addWidget(m_chapter);
    info->addLayout(names);
    column->addLayout(info);

    m_slider = new BarSlider(this);
    m_slider->setAccessibleName(tr("Seek"));
    column->addWidget(m_slider);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    m_play = new IconButton(QStringLiteral("play"), tr("Play/Pause"), 20, 42, 0, 14, this);
    buttons->addWidget(m_play);
    m_gain = new VolumeControl(this);
    buttons->addWidget(m_gain);
    buttons->addStretch();
    m_rate = new RateControl(this);
    buttons->addWidget(m_rate);
    buttons->addSpacing(5);
    m_side = new IconButton(QStringLiteral("side_on"), tr("Open Sidebar"), 22, 42, 0, 14, this);
    buttons->addWidget(m_side);
    column->addLayout(buttons);

    connect(m_slider, &BarSlider::valueChanged, this, &FootBar::Seek);
    // Between press and release SetPosition leaves the handle alone, so playback doesn't pull it
    // away from the user.
    connect(m_slider, &BarSlider::sliderPressed, this, [this] { m_dragging = true; });
    connect(m_slider, &BarSlider::sliderReleased, this, [this] { m_dragging = false; });
    connect(m_play, &IconButton::clicked, this, &FootBar::PlayPause);
    connect(m_side, &IconButton::clicked, this, &FootBar::SidePanelClicked);
}

void FootBar::SetMedia(const CourseRow& item) {
    {
        // Both calls below can change the value, which would go out as a seek in the new item. The
        // block ends with the scope.
        const QSignalBlocker block(m_slider);
        m_slider->setRange(0, int(item.duration));
        m_slider->setValue(0);
    }
    m_slider->SetAvailable(0);
    m_chapters = item.chapters;
    m_slider->SetChapters(m_chapters);
    m_title->setText(Named(m_title, item.name));
    m_chapter->hide();
    // Without this, a new item starting in the same chapter index as the last one would count as
    // unchanged, and its chapter label would stay hidden.
    m_current = -1;
    m_time->SetDuration(int(item.duration));
}

void FootBar::SetPosition(int seconds) {
    // While the handle is held, only the slider waits; time and chapter go on following playback.
    if (!m_dragging) {
        const QSignalBlocker block(m_slider);
        m_slider->setValue(seconds);
    }
    m_time->SetPosition(seconds);
    UpdateChapter(seconds);
}

// Finds the last chapter that has begun. The list must be in ascending order of time, because the
// loop stops at the first later entry: with chapters at 0, 60 and 120, second 75 gives index 1.
void FootBar::UpdateChapter(int seconds) {
    int found = -1;
    for (int i = 0; i < m_chapters.size() && m_chapters[i].time <= seconds; ++i)
        found = i;
    // The item has no chapters, or the position lies before the first one.
    if (found < 0) {
        m_chapter->hide();
        m_current = -1;
        return;
    }
    // Same chapter as before: no need to measure and elide its name again.
    if (found == m_current) return;
    m_current = found;
    m_chapter->setText(Named(m_chapter, m_chapters[found].name));
    m_chapter->show();
}

void FootBar::SetPlaying(bool playing) {
    m_play->setIcon(playing ? m_pauseIcon : m_playIcon);
}

void FootBar::SetAvailable(int seconds) {
    const int maximum = m_slider->maximum();
    // The slider takes a fraction: 50 of 200 seconds is 0.25. The cast keeps the division from
    // being an integer one, and a maximum of 0 (no item or no length) must not be divided by.
    m_slider->SetAvailable(maximum == 0 ? 0 : double(seconds) / maximum);
}

void FootBar::SetSideIcon(const QString& name) {
    m_side->SetIcon(name);
}
