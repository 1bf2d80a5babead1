/*
 * Shows a spinner with an optional status line over the playback area. ShowLoading is called with
 * the progress and leaves through Hide once that reaches 1; a flag remembers the hidden state so
 * that repeated Hide calls cost nothing.
 */
#include "view/LoadingOverlay.h"

#include "widgets/Spinner.h"
#include "platform/Platform.h"
#include "store/AppGlobals.h"
#include "store/BrandConfig.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

LoadingOverlay::LoadingOverlay(QWidget* parent) : QWidget(parent) {
    // The application stylesheet's "LoadingOverlay" rule paints the dimmed background.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* panel = new QWidget(this);
    panel->setMaximumSize(350, 210);
    // Lets the panel shrink with the area, whatever its contents ask for, and grow to the maximum
    // above.
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    outer->addWidget(panel);

    auto* column = new QVBoxLayout(panel);
    column->setSpacing(15);
    column->setContentsMargins(8, 8, 8, 8);
    column->addStretch();
    m_load = new Spinner(80, 9, 14, QColor(QLatin1String(BrandConfig::palette::accent)), QColor(), panel);
    column->addWidget(m_load, 0, Qt::AlignHCenter);
    m_status = new QLabel(panel);
    m_status->setStyleSheet(QStringLiteral("font-size: 14px"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setTextFormat(Qt::PlainText);
    m_status->hide();
    column->addWidget(m_status);
    m_help = new QPushButton(tr("Network Help"), panel);
    m_help->setCursor(Qt::PointingHandCursor);
    m_help->hide();
    column->addWidget(m_help);
    column->addStretch();

    connect(m_help, &QPushButton::clicked, this, [] {
        Platform::instance()->Open(QUrl(QStringLiteral("https://") + siteBase + QStringLiteral("/player/")));
    });
    hide();
}

// Values of x below 1 show the overlay, while 1 or more means finished and ignores the text. The
// status line and the help button appear together, and only with a text; an empty one leaves the
// spinner alone.
void LoadingOverlay::ShowLoading(double x, const QString& text) {
    if (x >= 1) {
        Hide();
        return;
    }
    // Must be cleared here, or the next Hide would return at once and leave the overlay on screen.
    m_hidden = false;
    m_load->SetProgress(x);
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
    m_help->setVisible(!text.isEmpty());
    show();
}

void LoadingOverlay::Hide() {
    if (m_hidden) return;
    hide();
    // A hidden spinner has nothing to animate.
    m_load->SetProgress(1);
    m_hidden = true;
}
