#include "course/WSPane.h"

#include "course/BButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The search indicator: 50 px arc, 8 px thick, 22 px text.
QWidget* MakeIndicator(QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("searchLoad"));
    w->setMinimumSize(50 + 8 + 2, 50 + 8 + 2);
    return w;
}
} // namespace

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
    QApplication::sendEvent(m_field, &rtl);
    m_closeButton = new BButton(QStringLiteral("close"), tr("Close Search"), 18, 30);
    barLayout->addWidget(m_field);
    barLayout->addWidget(m_closeButton);
    headerLayout()->addWidget(m_bar);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);

    m_load = MakeIndicator(this);
    m_load->hide();
    outerLayout()->addWidget(m_load, 1, Qt::AlignCenter);

    connect(m_searchButton, &QPushButton::clicked, this, &WSPane::OpenBar);
    connect(m_field, &QLineEdit::textEdited, this, &WSPane::Edited);
    connect(m_timer, &QTimer::timeout, this, &WSPane::Fire);
    connect(m_closeButton, &QPushButton::clicked, this, &WSPane::CloseBar);
}

void WSPane::OpenBar() {
    m_field->setFocus();
    m_bar->show();
    headerRow()->hide();
}

void WSPane::Edited() {
    scrollArea()->hide();
    m_load->show();
    m_timer->start(kSearchDelay);
}

void WSPane::Fire() {
    Search(m_field->text().toLower());
    ShowList();
}

void WSPane::CloseBar() {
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
    m_load->hide();
    scrollArea()->show();
}
