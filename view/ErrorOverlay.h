#pragma once
#include <QPixmap>
#include <QWidget>

class QLabel;
class QPushButton;

// The error overlay of the playback area: an icon, one translated sentence
// and up to four buttons offering the next step. Fills its parent; hidden at
// construction. Every Show replaces message, icon, buttons and help anchor.
//
// The help button opens "https://" + siteBase + "/player/help/" + anchor in
// the browser itself; the other buttons only emit their signal, which the
// main window handles.
class ErrorOverlay : public QWidget {
    Q_OBJECT
public:
    // Button mask bits of ShowMessage.
    enum Button { RetryButton = 4, RedownloadButton = 8, ExamButton = 16 };

    explicit ErrorOverlay(QWidget* parent = nullptr);

    // Shows the message of code (filled with number and text) with its help
    // anchor and buttons; code 0 hides the overlay. Without mediaButtons the
    // failure is not about a media item (a refused course refresh): "Retry"
    // and "Redownload" would have nothing to act on and are left out.
    void Show(int code, int number = 0, const QString& text = {}, bool mediaButtons = true);
    // text as given, the buttons of mask, no help button.
    void ShowMessage(const QString& text, int mask);
    // ShowMessage with the foot always visible and the help button captioned
    // helpCaption opening the help page at anchor.
    void ShowMessageWithHelp(const QString& text, const QString& anchor, int mask,
                             const QString& helpCaption);
    // A new version is available or required: text with the download button.
    void ShowUpdate(const QString& text);

    QString Anchor() const { return m_anchor; }
    // Where the help button leads now.
    QString HelpAddress() const;

    QLabel* icon() const { return m_icon; }
    QLabel* message() const { return m_message; }
    QWidget* foot() const { return m_foot; }
    QPushButton* retryButton() const { return m_retry; }
    QPushButton* redownloadButton() const { return m_redownload; }
    QPushButton* examButton() const { return m_exam; }
    QPushButton* helpButton() const { return m_help; }
    // The two icons as rendered at construction: warning (pink-red) and
    // update (amber, code 1 only).
    QPixmap errorPixmap() const { return m_errorIcon; }
    QPixmap updatePixmap() const { return m_updateIcon; }

Q_SIGNALS:
    void Retry();      // open the playing media row again
    void Redownload(); // delete its files, then open it again
    void GoToExam();   // open the gating exam

private:
    void ShowMessage(const QString& text, int mask, bool footForced);

    QPixmap m_errorIcon;
    QPixmap m_updateIcon;
    QLabel* m_icon;
    QLabel* m_message;
    QWidget* m_foot;
    QPushButton* m_redownload;
    QPushButton* m_retry;
    QPushButton* m_exam;
    QPushButton* m_help;
    QString m_anchor;
    bool m_mediaButtons = true; // the failure shown is a media item's
};
