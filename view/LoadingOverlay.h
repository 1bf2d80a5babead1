#pragma once
#include <QWidget>

class QLabel;
class QPushButton;
class Spinner;

// The loading overlay of the playback area: a spinner with the buffering
// percentage, and while the network is slow a status text with a button to
// the network help page. Fills its parent; hidden at construction.
class LoadingOverlay : public QWidget {
    Q_OBJECT
public:
    explicit LoadingOverlay(QWidget* parent = nullptr);

    // The Decoder's Loading report: x >= 1 hides the overlay; below that the
    // overlay shows x on the spinner, and the text with the help button when
    // the text is not empty.
    void ShowLoading(double x, const QString& text = {});
    // Hides the overlay (once) and stops the spinner.
    void Hide();

    Spinner* load() const { return m_load; }
    QLabel* status() const { return m_status; }
    QPushButton* help() const { return m_help; }

private:
    Spinner* m_load;
    QLabel* m_status;
    QPushButton* m_help;
    bool m_hidden = true; // hide() already done since the last show
};
