/*
 * Turns an error code into what the overlay shows: Show picks the icon and, by code, calls one of
 * three helpers. ShowUpdate goes through ShowMessageWithHelp, and that through the private
 * ShowMessage, which sets text and buttons and makes the overlay visible. The help anchor and the
 * media-button flag are state shared between these calls: ShowMessage clears the one and uses up
 * the other, so callers set the anchor after it and the flag before it. The help button builds its
 * address from the anchor at the moment of the click.
 */
#include "view/ErrorOverlay.h"

#include "platform/Platform.h"
#include "store/AppGlobals.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Help anchor of the update messages, relative to the help folder: the
// player's download section.
const QString kUpdateAnchor = QStringLiteral("../#p%1").arg(1);
} // namespace

// Builds the widgets once; later calls change only texts, visibility and the icon.
ErrorOverlay::ErrorOverlay(QWidget* parent) : QWidget(parent) {
    // The application stylesheet's "ErrorOverlay" rule paints the dimmed background.
    setAttribute(Qt::WA_StyledBackground, true);
    // Both icons are rendered here once, so that Show merely swaps pixmaps.
    m_errorIcon = QIcon(QStringLiteral(":/img/error.svg")).pixmap(80, 80);
    m_updateIcon = QIcon(QStringLiteral(":/img/errory.svg")).pixmap(80, 80);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* panel = new QWidget(this);
    panel->setMaximumSize(350, 210);
    // With the Ignored policy the size hints of the contents don't count: the panel takes the room
    // there is, up to 350 x 210, and a long message wraps instead of widening it.
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    outer->addWidget(panel);

    auto* column = new QVBoxLayout(panel);
    column->setSpacing(15);
    column->setContentsMargins(8, 8, 8, 8);
    column->addStretch();
    m_icon = new QLabel(panel);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_message = new QLabel(panel);
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("font-size: 14px"));
    m_message->setAlignment(Qt::AlignCenter);
    // Texts passed with unlisted codes come from servers: never markup.
    m_message->setTextFormat(Qt::PlainText);
    column->addWidget(m_message);

    // The buttons sit in a widget of their own, so hiding the foot removes the whole row, margins
    // included.
    m_foot = new QWidget(panel);
    m_foot->setObjectName(QStringLiteral("Foot"));
    auto* footRow = new QHBoxLayout(m_foot);
    footRow->setContentsMargins(5, 0, 5, 0);
    auto* btns = new QWidget(m_foot);
    btns->setObjectName(QStringLiteral("Btns"));
    btns->setCursor(Qt::PointingHandCursor);
    footRow->addWidget(btns);
    auto* btnRow = new QHBoxLayout(btns);
    btnRow->setContentsMargins(0, 0, 0, 0);
    btnRow->setSpacing(1);
    // Buttons join the row in the order of the calls below.
    auto addButton = [&](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, btns);
        b->setObjectName(QLatin1String(name));
        btnRow->addWidget(b);
        return b;
    };
    m_redownload = addButton(tr("Redownload"), "redownload");
    m_retry = addButton(tr("Retry"), "retry");
    m_exam = addButton(tr("Go to Exam"), "exam");
    // No caption yet: ShowMessageWithHelp sets one with each message.
    m_help = addButton(QString(), "help");
    column->addWidget(m_foot);
    column->addStretch();

    connect(m_retry, &QPushButton::clicked, this, &ErrorOverlay::Retry);
    connect(m_redownload, &QPushButton::clicked, this, &ErrorOverlay::Redownload);
    connect(m_exam, &QPushButton::clicked, this, &ErrorOverlay::GoToExam);
    // The address is built inside the lambda, so this one connection follows later changes of the
    // anchor.
    connect(m_help, &QPushButton::clicked, this,
            [this] { Platform::instance()->Open(QUrl(HelpAddress(), QUrl::TolerantMode)); });
    // An explicitly hidden child stays hidden when its parent is shown; without this the overlay
    // would appear together with the parent.
    hide();
}

// The anchor is appended as it is: "errors#fopen" ends in "/player/help/errors#fopen", while the
// update anchor "../#p1" climbs out of the help folder to "/player/#p1".
QString ErrorOverlay::HelpAddress() const {
    return QStringLiteral("https://") + siteBase + QStringLiteral("/player/help/") + m_anchor;
}

void ErrorOverlay::Show(int code, int number, const QString& text, bool mediaButtons) {
    m_mediaButtons = mediaButtons;
    // The icon is set only here. Codes 550 and 581 also end in ShowUpdate but keep the error icon,
    // and a direct call of ShowMessage leaves the icon of the last Show.
    m_icon->setPixmap(code == 1 ? m_updateIcon : m_errorIcon);
    const QString errHelp = tr("Err Help");
    const QString n = QString::number(number);
    // Multi-argument arg(): a value that happens to hold "%2" is not filled in again.
    switch (code) {
    // Hides the overlay without touching message, buttons or anchor.
    case 0:
        hide();
        return;
    case 1:
        ShowUpdate(tr("App UpNew."));
        return;
    case 4:
        // Mask 0 still gives a visible foot here, since the help variant forces it for its own
        // button.
        ShowMessageWithHelp(tr("App Aduio %1.").arg(n), QStringLiteral("settings#aud-err"), 0, errHelp);
        return;
    case 5:
        ShowMessage(tr("App Exam."), ExamButton);
        return;
    case 11:
        ShowMessageWithHelp(tr("File Open %1.").arg(n), QStringLiteral("errors#fopen"), RetryButton, errHelp);
        return;
    case 12:
        ShowMessageWithHelp(tr("File Read %1.").arg(n), QStringLiteral("errors#fread"), RetryButton, errHelp);
        return;
    case 13:
        ShowMessageWithHelp(tr("File Write %1.").arg(n), QStringLiteral("errors#fwrite"), RetryButton,
                            errHelp);
        return;
    case 14:
        // Here text fills the first place and number the second: text "300" with number 500 reads
        // "File Space 300 < 500."
        ShowMessageWithHelp(tr("File Space %1 < %2.").arg(text, n), QStringLiteral("errors#fspace"),
                            RetryButton, errHelp);
        return;
    case 550:
        ShowUpdate(tr("App UpReq."));
        return;
    case 580:
        ShowMessage(tr("DL Unknown."), 0);
        return;
    case 581:
        ShowUpdate(tr("DL UpReq."));
        return;
    case 582:
        ShowMessage(tr("DL Incomplete."), 0);
        return;
    default:
        break;
    }
    // Codes from 600 up share one message, built from code and number: 601 with -5 becomes
    // "601-5". The number is widened to 64 bits before the sign changes because the smallest int
    // has no positive counterpart.
    if (code >= 600) {
        // Player codes carry negative library error numbers: shown positive.
        const QString id = QStringLiteral("%1-%2").arg(code).arg(-qint64(number));
        ShowMessage(tr("App Play %1.").arg(id), RetryButton | RedownloadButton);
    } else if (!text.isEmpty()) {
        // A code below 600 without a case of its own shows the caller's text unchanged, with no
        // buttons.
        ShowMessage(text, 0);
    } else {
        // With no text either, the numbers are all there is to show: code 20 with number 3 gives
        // "Unknown Error 20-3."
        ShowMessage(tr("Unknown Error %1-%2.").arg(QString::number(code), n), 0);
    }
}

void ErrorOverlay::ShowMessage(const QString& text, int mask) {
    ShowMessage(text, mask, false);
}

// Common end of all messages. It resets everything a previous message may have left, including the
// help button and its anchor, before the overlay shows.
void ErrorOverlay::ShowMessage(const QString& text, int mask, bool footForced) {
    // Takes both media bits out: a mask of 4 | 8 = 12 becomes 0, and the foot then disappears
    // unless it is forced. The exam bit (16) passes.
    if (!m_mediaButtons) mask &= ~(RetryButton | RedownloadButton);
    // The flag holds for one message only; a direct call after this one gets its media buttons
    // again.
    m_mediaButtons = true;
    m_message->setText(text);
    // Read out as the overlay's name when it shows.
    setAccessibleName(text);
    m_help->hide();
    m_retry->setVisible(mask & RetryButton);
    m_redownload->setVisible(mask & RedownloadButton);
    m_exam->setVisible(mask & ExamButton);
    m_foot->setVisible(mask != 0 || footForced);
    m_anchor.clear();
    show();
}

// ShowMessage must run first: it hides the help button and clears the anchor, and would undo the
// lines after it.
void ErrorOverlay::ShowMessageWithHelp(const QString& text, const QString& anchor, int mask,
                                 const QString& helpCaption) {
    ShowMessage(text, mask, true);
    m_help->setText(helpCaption);
    m_help->show();
    m_anchor = anchor;
}

void ErrorOverlay::ShowUpdate(const QString& text) {
    ShowMessageWithHelp(text, kUpdateAnchor, 0, tr("App DL"));
}
