/*
 * Builds a fixed, centred column of logo, name and version; name and version are read once, so the
 * application must have set them before this is constructed.
 */
#include "view/IdleScreen.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

IdleScreen::IdleScreen(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("background: #000"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // This stretch and the one at the end share the spare height and keep the column in the
    // middle.
    column->addStretch();
    auto* logo = new QLabel(this);
    logo->setPixmap(QIcon(QStringLiteral(":/skin/logo")).pixmap(110, 110));
    // An icon may deliver a smaller pixmap than asked for; the label keeps its size regardless.
    logo->setFixedSize(110, 110);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    auto* name = new QLabel(QCoreApplication::applicationName(), this);
    name->setAlignment(Qt::AlignCenter);
    name->setFixedHeight(32);
    name->setStyleSheet(QStringLiteral("font-size: 32px; font-weight:bold; height: 5px"));
    column->addWidget(name);
    auto* version = new QLabel(tr("Version ") + QCoreApplication::applicationVersion(), this);
    version->setAlignment(Qt::AlignCenter);
    version->setStyleSheet(QStringLiteral("font-size: 15px"));
    column->addWidget(version);
    column->addStretch();
}
