/*
 * Builds the course list from the database and spreads the costly layout of descriptions over
 * time. Reload creates the rows and realizes the first screenful; after that, scroll bar signals
 * realize the rows near the view while a zero-interval timer works through the rest in order. Both
 * paths share m_rows and m_nextReal, the index up to which the rows are done. Adding or deleting a
 * course only emits Changed, and the reload is left to whoever listens.
 */
#include "course/LibraryPage.h"

#include "widgets/IconButton.h"
#include "course/AddCourseForm.h"
#include "course/LibraryRow.h"
#include "course/PanelHost.h"
#include "store/CourseTable.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QElapsedTimer>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlError>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A plus sign for the add button when the picture set has no "add" icon.
QIcon PlusIcon() {
    QPixmap pixmap(36, 36);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(18, 5, 18, 31);
    p.drawLine(5, 18, 31, 18);
    return QIcon(pixmap);
}
} // namespace

LibraryPage::LibraryPage(PanelHost* win, QWidget* parent) : SearchPane(parent), m_win(win) {
    SetTitle(tr("Courses List"));
    backButton()->hide();
    m_downloads = new IconButton(QStringLiteral("download"), tr("Scheduled Downloads"), 18, 30);
    m_settings = new IconButton(QStringLiteral("setting"), tr("Settings"), 18, 30);
    // The picture set may not have an "add" icon yet: then a drawn plus sign.
    const bool hasIcon = QFile::exists(QStringLiteral(":/img/add.svg"));
    // The "close" icon only fills the constructor's argument here; the drawn plus replaces it on
    // the next line.
    m_add = new IconButton(hasIcon ? QStringLiteral("add") : QStringLiteral("close"), tr("Add Course"), 18, 30);
    if (!hasIcon) m_add->setIcon(PlusIcon());
    rowLayout()->addWidget(m_downloads);
    rowLayout()->addWidget(m_settings);
    rowLayout()->addWidget(m_add);
    connect(m_add, &QPushButton::clicked, this, &LibraryPage::AddCourse);
    m_idle = new QTimer(this);
    // With interval 0 the timer fires on each pass of the event loop, so RealizeSlice has to stop
    // it once the rows are done.
    m_idle->setInterval(0);
    connect(m_idle, &QTimer::timeout, this, &LibraryPage::RealizeSlice);
    QScrollBar* bar = scrollArea()->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &LibraryPage::RealizeVisible);
    connect(bar, &QScrollBar::rangeChanged, this, &LibraryPage::RealizeVisible);
}

bool LibraryPage::Reload() {
    CloseSearch();
    // The timer and the scroll bar both lead to code that walks m_rows, so the timer stops and the
    // old pointers go before the content is replaced. With m_rows empty, RealizeVisible returns at
    // once.
    m_idle->stop();
    m_rows.clear();
    m_nextReal = 0;
    QWidget* list = NewContent();
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(15, 15, 15, 15);
    m_list->setSpacing(15);

    QVector<CourseTable::Course> courses;
    QSqlError error;
    if (!CourseTable::List(&courses, &error)) {
        m_win->DbError(error);
        return false;
    }
    for (const CourseTable::Course& course : qAsConst(courses)) {
        auto* row = new LibraryRow(m_win, this, course.lid, course.cid, course.path, course.info, list);
        m_list->addWidget(row);
        m_rows.append(row);
        // A row without a usable name shows its id for now, and the window is asked for the
        // description.
        if (!row->described()) m_win->DescribeCourse(row->lid(), row->cid());
    }
    // Descriptions of the first screen at once; the rest as they come into
    // view or while idle: laying out a thousand rich texts is most of a reload.
    // (A page not laid out yet assumes a tall panel.)
    int height = scrollArea()->viewport()->height();
    if (height < 100) height = 1000;
    // Counts about 30 pixels a row plus two spare: a 600 pixel view gives 22 rows, the assumed
    // 1000 gives 35.
    const int first = height / 30 + 2;
    while (m_nextReal < m_rows.size() && m_nextReal < first)
        m_rows[m_nextReal++]->Realize();
    if (m_rows.isEmpty()) {
        ShowNotice();
        return false;
    }
    // Takes up the spare height below a short list, so that the rows stay together at the top.
    m_list->addStretch(1);
    ShowContent();
    show();
    QApplication::processEvents();
    setEnabled(true);
    if (m_nextReal < m_rows.size()) m_idle->start();
    return true;
}

void LibraryPage::RealizeVisible() {
    if (m_nextReal >= m_rows.size()) return;
    // The scroll bar can change before the list has placed new rows, which
    // all sit at the top until then.
    if (QLayout* layout = content()->layout()) layout->activate();
    const int top = scrollArea()->verticalScrollBar()->value();
    const int height = scrollArea()->viewport()->height();
    // A screen above and below as well, for smooth kinetic scrolling.
    const QRect near(0, top - height, 1 << 20, 3 * height);
    // Rows are realized out of order here, so m_nextReal stays as it is and RealizeSlice still
    // passes over them. With top 500 and height 400 the band runs from y 100 to 1299; its huge
    // width makes only the vertical position count.
    for (int i = m_nextReal; i < m_rows.size(); ++i) {
        LibraryRow* row = m_rows[i];
        if (!row->isHidden() && row->geometry().intersects(near)) row->Realize();
    }
}

void LibraryPage::RealizeSlice() {
    QElapsedTimer clock;
    clock.start();
    // The time is checked between rows, so a slice lasts about 25 ms plus at most the rest of one
    // row, and input is handled in between.
    while (m_nextReal < m_rows.size() && clock.elapsed() < 25)
        m_rows[m_nextReal++]->Realize();
    if (m_nextReal >= m_rows.size()) m_idle->stop();
}

void LibraryPage::ShowNotice() {
    auto* notice = new QLabel(tr("Library Empty."), content());
    notice->setObjectName(QStringLiteral("notice"));
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignCenter);
    auto* button = new QPushButton(tr("Add Course"), content());
    button->setObjectName(QStringLiteral("addCourse"));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton {padding: 6px 14px; border: 1px solid #777; "
                                         "border-radius: 3px}"));
    connect(button, &QPushButton::clicked, this, &LibraryPage::AddCourse);
    // Stretches of 1 above and 2 below put the notice a third of the way down the free space.
    m_list->addStretch(1);
    m_list->addWidget(notice);
    m_list->addWidget(button, 0, Qt::AlignHCenter);
    m_list->addStretch(2);
    ShowContent();
    show();
    setEnabled(true);
}

void LibraryPage::Search(const QString& text) {
    if (!m_list) return;
    // The cast gives null for the stretch and for the notice's widgets, which therefore stay as
    // they are. The row keys are in lower case and contains() minds case, so text must be in lower
    // case too.
    for (int i = 0; i < m_list->count(); ++i) {
        auto* row = qobject_cast<LibraryRow*>(m_list->itemAt(i)->widget());
        if (row)
            row->setVisible(text.isEmpty() || row->nameKey().contains(text) || row->descKey().contains(text));
    }
}

void LibraryPage::AddCourse() {
    auto* dialog = AddCourseForm::Open(window());
    connect(dialog, &AddCourseForm::Added, this, &LibraryPage::Changed);
}

void LibraryPage::ScheduleReload() {
    // The page is the timer's context object, so nothing fires if the page is destroyed first.
    QTimer::singleShot(1, this, &LibraryPage::Changed);
}
