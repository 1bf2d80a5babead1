/*
 * Shows one queue entry as a row of widgets. The spinner and the error mark are created when first
 * needed and then reused, so a row that never started or failed has neither. Starting a fetch
 * turns the spinner and hides the mark; a report of a failure does the reverse.
 */
#include "downloads/DownloadRow.h"

#include "widgets/Spinner.h"
#include "widgets/IconButton.h"
#include "widgets/ToolTipText.h"
#include "store/BrandConfig.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>

DownloadRow::DownloadRow(const DownloadEntryPtr& entry, QWidget* parent) : QWidget(parent), m_entry(entry) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_delete = new IconButton(QStringLiteral("close"), tr("Delete"), 10, 14);
    connect(m_delete, &QPushButton::clicked, this, &DownloadRow::Delete);
    m_name = new QLabel;
    m_name->setTextFormat(Qt::PlainText); // names from the server are text, never markup
    m_name->setText(m_name->fontMetrics().elidedText(entry->name, Qt::ElideRight, nameWidth));
    m_name->setToolTip(ToolTipText::Plain(entry->name));
    m_progress = new QLabel;
    layout->addWidget(m_delete);
    layout->addWidget(m_name);
    layout->addStretch();
    layout->addWidget(m_progress);
}

void DownloadRow::SetRunning() {
    if (!m_load) {
        // The accent colour: white, as on the dark overlays, vanishes on the light panel.
        m_load = new Spinner(14, 3, 0, QColor(QLatin1String(BrandConfig::palette::accent)));
        // Index 4 follows the button, name, stretch and progress text (0 to 3), so the spinner
        // lands before an error mark that already exists.
        static_cast<QHBoxLayout*>(layout())->insertWidget(4, m_load);
    }
    m_load->SetProgress(0);
    if (m_error) m_error->hide();
}

void DownloadRow::SetState(int code, int arg) {
    if (m_load) m_load->SetProgress(1);
    // Codes 0 and -1 leave an earlier error mark as it is; SetRunning and ResetError hide it.
    if (code <= 0) return;
    if (!m_error) {
        m_error = new QLabel;
        m_error->setPixmap(QIcon(QStringLiteral(":/img/error.svg")).pixmap(16, 16));
        m_error->setFixedSize(16, 16);
        layout()->addWidget(m_error);
    }
    m_error->setToolTip(Message(code, arg));
    m_error->show();
}

void DownloadRow::ResetError() {
    if (m_error) m_error->hide(); // an entry that never failed has no mark
}

void DownloadRow::SetProgressText(const QString& text) {
    m_progress->setText(text);
}

// Codes 2 and 3 use the argument: untranslated, (2, 5) gives "File Open 5.", while 404 gives "404"
// whatever the argument.
QString DownloadRow::Message(int code, int arg) {
    switch (code) {
    case 1:
        return tr("File Space.");
    case 2:
        return tr("File Open %1.").arg(arg);
    case 3:
        return tr("File Write %1.").arg(arg);
    default:
        return QString::number(code); // an HTTP status: shown as it stands
    }
}
