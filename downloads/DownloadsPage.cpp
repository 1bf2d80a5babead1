/*
 * Builds the widgets once, adds a row for each entry the queue already holds, then follows the
 * queue's signals: an entry signal touches that entry's row, while a state change refreshes the
 * notices and buttons. Clicks go the other way, as calls on the queue; their handlers change no
 * widget themselves. Rows are found through m_rows, keyed by the entry's address, so the map and
 * the layout must change together.
 */
#include "downloads/DownloadsPage.h"

#include "widgets/IconButton.h"
#include "downloads/DownloadQueue.h"
#include "downloads/DownloadRow.h"
#include "platform/Platform.h"
#include "store/AppGlobals.h"

#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// A row's progress text: the whole percent on disk.
QString Percent(double fraction) {
    // The cast cuts the fraction off rather than rounding: 0.999 gives 99%, so 100% cannot show
    // before the file is whole.
    return QString::number(qint64(fraction * 100)) + QLatin1Char('%');
}

QLabel* Notice(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(15, 15, 15, 15);
    // White text: the application's dark text colour cannot be read on #402.
    label->setStyleSheet(QStringLiteral("background: #402; border-top: 1px solid #102; color: #FFF;"));
    return label;
}
} // namespace

DownloadsPage::DownloadsPage(DownloadQueue* queue, QWidget* parent) : PanelPage(parent), m_queue(queue) {
    SetTitle(tr("Download List"));
    m_reset = new IconButton(QStringLiteral("refresh"), tr("Reset Errors"), 18, 30);
    m_pause = new IconButton(QStringLiteral("pause"), tr("Pause/Download"), 18, 30);
    // Must name the icon the button was just made with, because ShowState sets a new one only when
    // the name differs.
    m_pauseIcon = QStringLiteral("pause");
    m_help = new IconButton(QStringLiteral("help"), tr("Downloads Help"), 18, 30);
    m_reset->hide();
    rowLayout()->addWidget(m_reset);
    rowLayout()->addWidget(m_pause);
    rowLayout()->addWidget(m_help);
    connect(m_reset, &QPushButton::clicked, this, [this] {
        if (m_queue) m_queue->ResetErrors();
    });
    connect(m_pause, &QPushButton::clicked, this, [this] {
        if (m_queue) m_queue->TogglePaused();
    });
    connect(m_help, &QPushButton::clicked, this, [] {
        if (Platform* p = Platform::instance())
            p->Open(QUrl(QStringLiteral("https://") + siteBase + QStringLiteral("/player/help/downloads")));
    });

    // Right under the header, the off notice above the empty notice.
    m_off = Notice(tr("Downloads Off."));
    m_empty = Notice(tr("Downloads Empty."));
    outerLayout()->insertWidget(1, m_off);
    outerLayout()->insertWidget(2, m_empty);

    QWidget* body = content();
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(15, 15, 15, 15);
    bodyLayout->setSpacing(0);
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(15);
    bodyLayout->addWidget(m_list);
    // The stretch takes the spare height, so a short list stays at the top.
    bodyLayout->addStretch();

    for (const DownloadEntryPtr& entry : m_queue->entries())
        AddRow(entry);
    connect(m_queue, &DownloadQueue::EntryAdded, this, &DownloadsPage::AddRow);
    connect(m_queue, &DownloadQueue::EntryRemoved, this, &DownloadsPage::RemoveRow);
    connect(m_queue, &DownloadQueue::EntryStarted, this, [this](const DownloadEntryPtr& entry) {
        if (DownloadRow* row = rowOf(entry)) row->SetRunning();
    });
    connect(m_queue, &DownloadQueue::EntryReported, this, &DownloadsPage::ShowReport);
    connect(m_queue, &DownloadQueue::ErrorsReset, this, &DownloadsPage::ShowErrorsReset);
    connect(m_queue, &DownloadQueue::StateChanged, this, &DownloadsPage::ShowState);
    // The queue's present state was signalled before these connections existed, so it is read once
    // here.
    ShowState();
}

DownloadRow* DownloadsPage::rowOf(const DownloadEntryPtr& entry) const {
    // An entry without a row gives nullptr, which callers must check.
    return entry ? m_rows.value(entry.get()) : nullptr;
}

void DownloadsPage::AddRow(const DownloadEntryPtr& entry) {
    auto* row = new DownloadRow(entry, m_list);
    m_rows.insert(entry.get(), row);
    m_listLayout->addWidget(row);
    // An entry that was started or failed before this page was made shows so.
    if (m_queue && m_queue->Fetching(entry)) row->SetRunning();
    if (entry->state > 0) row->SetState(entry->state, entry->detail);
    if (entry->fraction > 0) row->SetProgressText(Percent(entry->fraction));
    // The handler lives as long as the row; a weak pointer keeps it from prolonging the entry's
    // life, and a click after the entry is gone does nothing.
    std::weak_ptr<DownloadEntry> weak = entry;
    connect(row, &DownloadRow::Delete, this, [this, weak] {
        if (DownloadEntryPtr e = weak.lock())
            if (m_queue) m_queue->Remove(e);
    });
    m_empty->hide();
}

void DownloadsPage::RemoveRow(const DownloadEntryPtr& entry) {
    // Taking the row out of the map first means later reports for this entry find nothing, and no
    // stale address stays behind as a key.
    if (DownloadRow* row = m_rows.take(entry.get())) {
        // Deletion waits for the event loop, since this may run inside the row's own Delete
        // signal; hiding removes it from view at once.
        row->hide();
        row->deleteLater();
    }
    m_empty->setVisible(m_rows.isEmpty());
}

void DownloadsPage::ShowReport(const DownloadEntryPtr& entry, double fraction, int code, int arg) {
    DownloadRow* row = rowOf(entry);
    // A report for a removed entry, or one of a complete file, leaves the rows untouched.
    if (!row || fraction >= 1) return;
    row->SetProgressText(Percent(fraction));
    if (code != 0) row->SetState(code, arg);
}

void DownloadsPage::ShowErrorsReset() {
    for (DownloadRow* row : qAsConst(m_rows))
        row->ResetError();
}

QString DownloadsPage::PauseIcon(bool inWindow, bool paused) {
    // Indexed by window, then pause: inside the window and not paused gives "pause_on", outside
    // and paused gives "play".
    static const char* const icons[2][2] = {{"pause", "play"}, {"pause_on", "play_on"}};
    return QString::fromLatin1(icons[inWindow ? 1 : 0][paused ? 1 : 0]);
}

void DownloadsPage::ShowState() {
    // The QPointer turns null once the queue is destroyed.
    if (!m_queue) return;
    m_off->setVisible(!m_queue->windowOn());
    m_pause->setVisible(m_queue->windowOn());
    m_reset->setVisible(m_queue->hasFailed());
    const QString icon = PauseIcon(m_queue->inWindow(), m_queue->paused());
    if (icon != m_pauseIcon) {
        m_pauseIcon = icon;
        m_pause->SetIcon(m_pauseIcon);
    }
    m_empty->setVisible(m_rows.isEmpty());
}
