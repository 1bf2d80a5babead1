/*
 * Lays out the title button and the window buttons over a gradient that fades downwards. Clicks on
 * the window buttons leave as signals and change nothing here; the look follows only when
 * SetPinned or SetWindowState is called with the resulting state. The title is the exception: its
 * click opens the web site directly.
 */
#include "view/HeadBar.h"

#include "widgets/IconButton.h"
#include "platform/Platform.h"
#include "store/AppGlobals.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QUrl>

HeadBar::HeadBar(QWidget* parent)
    : QWidget(parent), m_pinIcon(QStringLiteral(":/img/pin.svg")),
      m_pinnedIcon(QStringLiteral(":/img/pin_on.svg")) {
    // The name ties the style rule below to this widget, so the gradient isn't repeated in its
    // children.
    setObjectName(QStringLiteral("HEAD"));
    // A QWidget subclass doesn't paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(
        QStringLiteral("#HEAD {background: QLinearGradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 rgba(0, 0, "
                       "0, 0.8), stop: 1 rgba(0, 0, 0, 0));}"));
    setFixedHeight(70);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setContentsMargins(18, 15, 15, 23);

    m_title =
        new QPushButton(QIcon(QStringLiteral(":/skin/icon")), QCoreApplication::applicationName(), this);
    m_title->setFlat(true);
    m_title->setIconSize(QSize(32, 32));
    // A click on the title leaves the keyboard focus where it was.
    m_title->setFocusPolicy(Qt::NoFocus);
    m_title->setCursor(Qt::PointingHandCursor);
    m_title->setStyleSheet(
        QStringLiteral("color: #FFF; font-weight: bold; font-size: 16px; margin-right:5px;"));
    row->addWidget(m_title);
    row->addStretch();

    // Appends to the row, so the order of the calls is the order of the buttons.
    auto add = [&](const char* icon, const QString& tip) {
        auto* b = new IconButton(QLatin1String(icon), tip, 16, 26, 0, 0, this);
        row->addWidget(b);
        return b;
    };
    m_pin = add("pin", tr("Always on Top"));
    m_min = add("min", tr("Minimize"));
    m_max = add("max", tr("Maximize"));
    m_norm = add("norm", tr("Normalize"));
    // The bar starts out as for a normal window, where there is nothing to restore.
    m_norm->hide();
    m_full = add("full", tr("Full Screen"));
    m_close = add("close", tr("Exit"));

    connect(m_pin, &IconButton::clicked, this, &HeadBar::Pin);
    connect(m_min, &IconButton::clicked, this, &HeadBar::Minimize);
    connect(m_max, &IconButton::clicked, this, &HeadBar::Maximize);
    connect(m_norm, &IconButton::clicked, this, &HeadBar::Normalize);
    connect(m_full, &IconButton::clicked, this, &HeadBar::FullScreen);
    connect(m_close, &IconButton::clicked, this, &HeadBar::Exit);
    // The publisher's web site in the interface language.
    connect(m_title, &QPushButton::clicked, this, [] {
        Platform::instance()->Open(QUrl(QStringLiteral("https://") + siteBase + QLatin1Char('/')));
    });
}

void HeadBar::SetPinned(bool pinned) {
    m_pin->setIcon(pinned ? m_pinnedIcon : m_pinIcon);
}

// A normal window offers "max" and "full"; a maximized one "norm" and "full"; full screen "norm"
// and "max". With both set only "norm" is left of the three.
void HeadBar::SetWindowState(bool maximized, bool fullScreen) {
    m_norm->setVisible(maximized || fullScreen);
    m_max->setVisible(!maximized);
    m_full->setVisible(!fullScreen);
}
