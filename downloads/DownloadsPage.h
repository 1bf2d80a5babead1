#pragma once
#include "widgets/PanelPage.h"
#include "downloads/DownloadEntry.h"

#include <QHash>
#include <QPointer>

class DownloadQueue;
class DownloadRow;
class IconButton;
class QLabel;
class QVBoxLayout;

// The downloads page: shows the download queue (a row per entry, the off and
// empty notices, the Pause/Download button's state, the Reset Errors offer)
// and passes the user's actions on to it. Holds no state of the queue's own:
// a page made at any time shows the queue as it stands. GUI thread only.
class DownloadsPage : public PanelPage {
    Q_OBJECT
public:
    explicit DownloadsPage(DownloadQueue* queue, QWidget* parent = nullptr);

    // The Pause/Download button's icon for the queue's state.
    static QString PauseIcon(bool inWindow, bool paused);

    DownloadQueue* queue() const { return m_queue; }
    IconButton* resetButton() const { return m_reset; }
    IconButton* pauseButton() const { return m_pause; }
    IconButton* helpButton() const { return m_help; }
    QLabel* emptyNotice() const { return m_empty; }
    QLabel* offNotice() const { return m_off; }
    QString pauseIcon() const { return m_pauseIcon; }
    DownloadRow* rowOf(const DownloadEntryPtr& entry) const;

private:
    void AddRow(const DownloadEntryPtr& entry);
    void RemoveRow(const DownloadEntryPtr& entry);
    void ShowReport(const DownloadEntryPtr& entry, double fraction, int code, int arg);
    void ShowErrorsReset();
    // The notices and buttons from the queue's window, pause and failure state.
    void ShowState();

    QPointer<DownloadQueue> m_queue;
    // The row of each entry in the list, by entry.
    QHash<const DownloadEntry*, DownloadRow*> m_rows;

    IconButton* m_reset;
    IconButton* m_pause;
    IconButton* m_help;
    QString m_pauseIcon;
    QLabel* m_off;
    QLabel* m_empty;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
};
