#pragma once
#include "widgets/PanelPage.h"

#include <QPointer>
#include <QStringList>

#include <functional>

class IconButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class DownloadQueue;
class BarSlider;

// The settings page: language, playback, the night download window, the
// streaming buffer, video and audio output, and the database reset. Every
// control shows the value of the shared Settings record and writes its key
// the moment the user changes it; the media engine reads the record at its
// next play, the download queue gets the night window at once.
//
// Lives in the GUI thread for the life of the main window.
class SettingsPage : public PanelPage {
    Q_OBJECT
public:
    // Builds the controls from the present configuration and applies the
    // stored night window to the download queue (which may be null); with applyStored
    // false the caller has applied StoredWindow() already (the page is made
    // later than the queue), and the queue gets only the user's changes.
    explicit SettingsPage(DownloadQueue* queue, QWidget* parent = nullptr, bool applyStored = true);

    // The stored night window as the page applies it: (from, till) in whole
    // hours, from -1 for off (also for a stored hour no day has).
    static QPair<int, int> StoredWindow();

    // The texts the drop-downs offer.
    static QStringList Languages();     // the build's language list, in order
    static QStringList OutputDevices(); // "Default Output Device", then the system's
    static QStringList SampleTypes();   // "Auto", "Float", "Int16", "Int32", "UInt8"
    static QList<int> SampleRates();    // 0 ("Auto"), 48000 ... 8000

    QComboBox* language() const { return m_language; }
    QCheckBox* continuePlayback() const { return m_continue; }
    QCheckBox* pauseOnFocus() const { return m_pause; }
    QComboBox* from() const { return m_from; }
    QComboBox* till() const { return m_till; }
    QLabel* bufferLabel() const { return m_bufferLabel; }
    BarSlider* buffer() const { return m_buffer; }
    QCheckBox* lowComplexity() const { return m_low; }
    QCheckBox* gpu() const { return m_gpu; }
    QRadioButton* quality(int value) const; // 1 High, 2 Medium, 3 Low
    QComboBox* device() const { return m_device; }
    QComboBox* sampleType() const { return m_sampleType; }
    QComboBox* sampleRate() const { return m_sampleRate; }
    QCheckBox* mono() const { return m_mono; }
    QCheckBox* amplify() const { return m_amplify; }
    QPushButton* resetButton() const { return m_reset; }
    IconButton* helpButton() const { return m_help; }
    QFormLayout* form() const { return m_form; }
    // The last "From" hour handed to the download queue, -1 for off.
    int lastFrom() const { return m_lastFrom; }

Q_SIGNALS:
    // Sent with every night window handed to the download queue.
    void Window(int from, int till);

private:
    QLabel* Section(const QString& title, bool first);
    QComboBox* Combo(const QStringList& items, const QString& current);
    // A check box showing on that stores its key (0 or 1) through set.
    QCheckBox* Check(const QString& text, bool on, const QString& key, std::function<void(bool)> set);
    void ApplyWindow(int from, int till);
    void FromChanged(const QString& text);
    void TillChanged(const QString& text);
    void LanguageChanged(const QString& name);
    // "Later" / "Restart" under text (a change that needs a new process).
    void OfferRestart(const QString& text);
    void ShowBuffer(int megabytes);
    void Reset();

    QPointer<DownloadQueue> m_queue;
    int m_lastFrom = -1; // the last "From" hour applied, -1 for Off
    bool m_quiet = false; // the stored window is being shown, not applied

    QFormLayout* m_form;
    IconButton* m_help;
    QComboBox* m_language;
    QCheckBox* m_continue;
    QCheckBox* m_pause;
    QComboBox* m_from;
    QComboBox* m_till;
    QLabel* m_bufferLabel;
    BarSlider* m_buffer;
    QCheckBox* m_low;
    QCheckBox* m_gpu;
    QButtonGroup* m_quality;
    QComboBox* m_device;
    QComboBox* m_sampleType;
    QComboBox* m_sampleRate;
    QCheckBox* m_mono;
    QCheckBox* m_amplify;
    QPushButton* m_reset;
};
