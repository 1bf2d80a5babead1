/*
 * Shows a frameless window and checks that the course table can be read. The constructor lays out
 * the size grip, shows the window and then runs the query; a failure goes to DbError, whose dialog
 * offers a database reset.
 */
#include "app/Win.h"

#include "app/WDialog.h"
#include "store/Database.h"

#include <QApplication>
#include <QGridLayout>
#include <QSizeGrip>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

Win::Win(QWidget* parent) : QFrame(parent) {
    setWindowModality(Qt::NonModal);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFocusPolicy(Qt::ClickFocus);
    setLayoutDirection(Qt::LeftToRight);
    setMinimumSize(352, 198);
    resize(900, 600);

    auto* grid = new QGridLayout(this);
    grid->setSpacing(1);
    grid->setContentsMargins(1, 1, 1, 1);
    auto* grip = new QSizeGrip(this);
    grip->setFixedSize(16, 16);
    // Row 0 and column 0 take all the stretch, which keeps the grip in the bottom-right corner.
    grid->addWidget(grip, 1, 1, Qt::AlignBottom | Qt::AlignRight);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);

    show();
    // Runs after show(), so that an error dialog has a visible parent window.
    ReadLibrary();
}

void Win::ReadLibrary() {
    QSqlQuery q(QSqlDatabase::database());
    // Only success counts here; the rows are not read.
    if (!q.exec(QStringLiteral("SELECT lid, cid, path, info FROM courses ORDER BY last DESC")))
        DbError(q.lastError());
}

bool Win::DbError(const QSqlError& error) {
    if (error.type() == QSqlError::NoError)
        return false;
    auto* dialog = new WDialog(this);
    dialog->AddButton(tr("Reset APP"), [] { Database::Reset(); });
    // The driver's text is shown as plain text inside the rich-text notice.
    dialog->SetText(QStringLiteral("<div>") + tr("DB %1 Error.").arg(int(error.type())) +
                        QStringLiteral("</div></div>") + error.driverText().toHtmlEscaped() +
                        QStringLiteral("</div>"),
                    true);
    return true;
}
