/*
 * Adds a delayed search to the pane. Each edit hides the list and restarts one timer; when it
 * fires, the derived class's Search gets the lower-cased text and the list returns. The header row
 * and the search bar take turns being visible, and closing the bar restores the full list without
 * waiting for the timer.
 */
#include "course/WSPane.h"

#include "widgets/WLoad.h"
#include "widgets/BButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

WSPane::WSPane(QWidget* parent) : WPane(parent) {
    m_searchButton = new BButton(QStringLiteral("search"), tr("Search"), 18, 30);
    rowLayout()->addWidget(m_searchButton);

    m_bar = new QWidget;
    m_bar->setObjectName(QStringLiteral("search"));
    m_bar->hide();
    auto* barLayout = new QHBoxLayout(m_bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    m_field = new QLineEdit(m_bar);
    m_field->setPlaceholderText(tr("Search"));
    // Search terms are mostly typed in right-to-left scripts.
    QKeyEvent rtl(QEvent::KeyPress, Qt::Key_Direction_R, Qt::NoModifier);
    // QLineEdit answers this direction key by switching itself to right-to-left. sendEvent
    // delivers before returning, so an event on the stack is enough.
    QApplication::sendEvent(m_field, &rtl);
    m_closeButton = new BButton(QStringLiteral("close"), tr("Close Search"), 18, 30);
    barLayout->addWidget(m_field);
    barLayout->addWidget(m_closeButton);
    headerLayout()->addWidget(m_bar);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);

    m_load = new WLoad(50, 8, 22, QColor(QStringLiteral("#61D")), QColor(), this);
    outerLayout()->addWidget(m_load, 1, Qt::AlignCenter);

    connect(m_searchButton, &QPushButton::clicked, this, &WSPane::OpenBar);
    // textEdited reports only changes made by the user, so the clear() in CloseSearch does not
    // start another search.
    connect(m_field, &QLineEdit::textEdited, this, &WSPane::Edited);
    connect(m_timer, &QTimer::timeout, this, &WSPane::Fire);
    connect(m_closeButton, &QPushButton::clicked, this, &WSPane::CloseBar);
}

void WSPane::OpenBar() {
    // The bar is still hidden here; Qt gives the field the focus once it becomes visible.
    m_field->setFocus();
    m_bar->show();
    headerRow()->hide();
}

void WSPane::Edited() {
    scrollArea()->hide();
    m_load->SetProgress(0);
    // Starting a running timer begins the wait anew: edits at 0 and 1000 ms lead to one search at
    // 2500 ms.
    m_timer->start(kSearchDelay);
}

void WSPane::Fire() {
    Search(m_field->text().toLower());
    ShowList();
}

void WSPane::CloseBar() {
    // The empty text is passed directly, because the field is cleared only afterwards, in
    // CloseSearch. That method does not search by itself, so without this call the rows would stay
    // filtered.
    Search(QString());
    CloseSearch();
}

void WSPane::CloseSearch() {
    // A search still pending would otherwise run on the cleared field later
    // and keep the list hidden until then.
    m_timer->stop();
    ShowList();
    m_field->clear();
    headerRow()->show();
    m_bar->hide();
}

void WSPane::ShowList() {
    m_load->SetProgress(1);
    scrollArea()->show();
}
