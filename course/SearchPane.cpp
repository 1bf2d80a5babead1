/*
 * Adds a search bar to a panel page and delays the search while the user types. Each edit hides
 * the list, shows progress and restarts the timer; when it runs out, Fire passes the text to the
 * subclass's Search and brings the list back. The bar and the header row take turns being visible.
 */
#include "course/SearchPane.h"

#include "widgets/Spinner.h"
#include "widgets/IconButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

SearchPane::SearchPane(QWidget* parent) : PanelPage(parent) {
    m_searchButton = new IconButton(QStringLiteral("search"), tr("Search"), 18, 30);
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
    // sendEvent delivers at once, so the event can live on the stack.
    QApplication::sendEvent(m_field, &rtl);
    m_closeButton = new IconButton(QStringLiteral("close"), tr("Close Search"), 18, 30);
    barLayout->addWidget(m_field);
    barLayout->addWidget(m_closeButton);
    headerLayout()->addWidget(m_bar);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);

    m_load = new Spinner(50, 8, 22, QColor(QStringLiteral("#61D")), QColor(), this);
    outerLayout()->addWidget(m_load, 1, Qt::AlignCenter);

    connect(m_searchButton, &QPushButton::clicked, this, &SearchPane::OpenBar);
    connect(m_field, &QLineEdit::textEdited, this, &SearchPane::Edited);
    connect(m_timer, &QTimer::timeout, this, &SearchPane::Fire);
    connect(m_closeButton, &QPushButton::clicked, this, &SearchPane::CloseBar);
}

void SearchPane::OpenBar() {
    // The field is still hidden here; Qt remembers the request and applies it when the bar shows.
    m_field->setFocus();
    m_bar->show();
    headerRow()->hide();
}

void SearchPane::Edited() {
    scrollArea()->hide();
    m_load->SetProgress(0);
    // Starting a running timer begins the wait anew, so quick typing leads to one search,
    // kSearchDelay after the last edit.
    m_timer->start(kSearchDelay);
}

void SearchPane::Fire() {
    Search(m_field->text().toLower());
    ShowList();
}

void SearchPane::CloseBar() {
    // CloseSearch only resets the bar and the list's visibility, so the empty search has to be
    // made here.
    Search(QString());
    CloseSearch();
}

void SearchPane::CloseSearch() {
    // A search still pending would otherwise run on the cleared field later
    // and keep the list hidden until then.
    m_timer->stop();
    ShowList();
    // clear() does not emit textEdited, so this does not start the timer again through Edited.
    m_field->clear();
    headerRow()->show();
    m_bar->hide();
}

void SearchPane::ShowList() {
    m_load->SetProgress(1);
    scrollArea()->show();
}
