#pragma once
#include "downloads/DownloadEntry.h"

#include <QWidget>

class IconButton;
class QLabel;
class Spinner;

// One row of the downloads page: delete button, the item's name (elided to
// 200 pixels, whole in the tool tip), the progress text, a turning indicator
// while the file is fetched and an error mark while it has failed. Carries
// the entry it shows, which only the queue changes. GUI thread only.
class DownloadRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int nameWidth = 200;

    explicit DownloadRow(const DownloadEntryPtr& entry, QWidget* parent = nullptr);

    DownloadEntryPtr entry() const { return m_entry; }

    // The indicator turns; the error mark hides.
    void SetRunning();
    // The indicator hides; a failure code (above 0) shows the error mark with
    // the code's message.
    void SetState(int code, int arg);
    // The entry waits again: the error mark hides.
    void ResetError();
    void SetProgressText(const QString& text);

    // The tool tip of the error mark for a failure code and its argument.
    static QString Message(int code, int arg);

    IconButton* deleteButton() const { return m_delete; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* progressLabel() const { return m_progress; }
    Spinner* indicator() const { return m_load; }   // null until first started
    QLabel* errorMark() const { return m_error; } // null until first failed

Q_SIGNALS:
    void Delete();

private:
    DownloadEntryPtr m_entry;
    IconButton* m_delete;
    QLabel* m_name;
    QLabel* m_progress;
    Spinner* m_load = nullptr;
    QLabel* m_error = nullptr;
};
