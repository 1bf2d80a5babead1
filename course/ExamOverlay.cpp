/*
 * Runs one exam at a time in a scrolling page: start, countdown, scoring, report and the wait
 * before another try. Show builds a fresh page for an exam and offers either the start button or
 * the remaining wait. Start may first ask the server, then Begin opens the questions and End
 * scores them, whether called by the button or by ClockTick. A failed attempt or a server refusal
 * can lead to Retake, whose timer brings the start button back. The exam row holds the running and
 * passed states these steps check, while m_page and m_visit let late callbacks see that they are
 * out of date.
 */
#include "course/ExamOverlay.h"

#include "widgets/BusyButton.h"
#include "widgets/FocusRing.h"
#include "course/ExamRow.h"
#include "course/QuestionView.h"
#include "store/ItemMetas.h"
#include "store/Settings.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QScroller>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Left to right is the answer when there are no settings yet.
bool Ltr() {
    const Settings* s = Settings::instance();
    return !s || s->ltr;
}

// The # selectors match object names given in BuildPage, and in the question views for those not
// set there, so renaming an object loses its style.
const char* const kPageStyle =
    "QLabel {color: #333; font-size: 15px;}QRadioButton {color: #555; font-size: 13px;}"
    "QRadioButton::indicator::unchecked {border: 2px solid #AAA}"
    "QRadioButton::indicator::checked {border: 2px solid #AAA}QGroupBox {border: 0}"
    "BusyButton {background: #409; border-radius: 5px}BusyButton QLabel {color: #FFF; font-weight: bold}"
    "#question {border-top: 1px dotted #666}#image {border: 1px solid #999}"
    "#feature {color: #555; font-weight: bold; padding-top: 10px; font-size: 14px;}"
    "#result {font-size: 14px; font-weight: bold}#error {color: #B05; font-size: 14px; font-weight: bold}"
    "#head {background: #EEE; border-radius: 3px}";

// The style is appended to an open style attribute, so it has to begin with a semicolon or be
// empty. The nowrap keeps the icon on the same line as its text.
QString Badge(const QString& style, ushort icon, const QString& text) {
    return QStringLiteral("<span style='white-space: nowrap") + style + QStringLiteral("'>") + QChar(icon) +
           text + QStringLiteral("</span>");
}

// A notice line: "› " and the sentence.
QString Notice(const QString& sentence) {
    return QStringLiteral("› ") + sentence;
}

// Starts hidden, so the page can hold all its messages from the beginning and the steps of an
// attempt only show or hide them.
QLabel* ErrorLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->hide();
    return label;
}
} // namespace

ExamOverlay::ExamOverlay(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("ExamOverlay"));
    setStyleSheet(QStringLiteral("QScrollArea {background: #FFF}QScrollBar::handle {background: #61D}"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    // The interface's direction; each question and option reads in its own.
    setLayoutDirection(Ltr() ? Qt::LeftToRight : Qt::RightToLeft);
    QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);

    // A child of the overlay and not of the page, so it stays in its corner while the questions
    // scroll and survives a change of page.
    m_clock = new QLabel(QStringLiteral("00:00:00"), this);
    m_clock->setObjectName(QStringLiteral("timer"));
    m_clock->setStyleSheet(QStringLiteral(
        "background: rgba(0,0,0,0.4); color: #FFF; font-size: 15px; font-weight: bold; border-radius: 3px"));
    m_clock->setFixedHeight(34);
    m_clock->setContentsMargins(15, 0, 15, 0);
    m_clock->hide();
}

ExamRow* ExamOverlay::exam() const {
    return m_exam;
}

// Both sides of the wait, writing its start and working out what remains, take the time from here,
// so a replaced clock moves them together.
qint64 ExamOverlay::Now() const {
    return m_now ? m_now() : QDateTime::currentSecsSinceEpoch();
}

void ExamOverlay::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    // The clock is 34 high, so 48 leaves 14 pixels below it. Begin uses the same position.
    m_clock->move(18, height() - 48);
}

// --- rules ---------------------------------------------------------------------

int ExamOverlay::Percent(int correct, int total) {
    // -1 stands for an exam without questions, which Passed refuses even when the mark is 0.
    // Otherwise the percentage is rounded in whole numbers: 1 of 8 is (200 + 8) / 16 = 13.
    if (total <= 0) return -1;
    // Both are non-negative, so "half away from zero" is "half up".
    return int((qint64(correct) * 200 + total) / (qint64(total) * 2));
}

// The rounded percentage is what counts: 2 of 3 gives 67 and passes a mark of 67.
bool ExamOverlay::Passed(int correct, int total, int mark) {
    const int p = Percent(correct, total);
    return p >= 0 && p >= mark;
}

QString ExamOverlay::MinutesText(int minutes) {
    return (minutes == 1 ? tr("%1 Minute") : tr("%1 Minutes")).arg(minutes);
}

// Rounded to the nearest unit, halves up: 90 minutes read as 2 hours and 2160 as 2 days. The
// limits belong to the smaller unit, so 60 is still minutes and 1440 is 24 hours, while 1441 is 1
// day.
QString ExamOverlay::WaitText(int minutes) {
    if (minutes <= 60) return MinutesText(minutes);
    if (minutes <= 1440) {
        const long hours = std::lround(minutes / 60.0);
        return (hours == 1 ? tr("%1 Hour") : tr("%1 Hours")).arg(hours);
    }
    const long days = std::lround(minutes / 1440.0);
    return (days == 1 ? tr("%1 Day") : tr("%1 Days")).arg(days);
}

// A mark, time or wait of 0 means the exam has no such rule and gets no badge. With no badges the
// result is empty, and BuildPage then makes no label. The pre-wrap style keeps the run of spaces
// between badges, which HTML would otherwise fold into one.
QString ExamOverlay::Badges(const ExamSettings& s, bool passed, bool prerequisite) {
    QStringList badges;
    const QString space(QLatin1Char(' '));
    if (passed) badges << Badge(QStringLiteral("; color: #098;"), 0xE004, space + tr("Passed Badge"));
    if (prerequisite)
        badges << Badge(QStringLiteral("; color: #B05;"), 0xE001, space + tr("Prerequisite Badge"));
    if (s.mark != 0) badges << Badge(QString(), 0xE002, space + tr("Mark Badge %1").arg(s.mark));
    if (s.time != 0) badges << Badge(QString(), 0xE000, space + tr("Time Badge %1").arg(MinutesText(s.time)));
    if (s.wait != 0) badges << Badge(QString(), 0xE003, space + tr("Wait Badge %1").arg(WaitText(s.wait)));
    if (badges.isEmpty()) return QString();
    // The badges' texts are in the interface's language: its mark opens the line.
    return QStringLiteral("<div style='white-space: pre-wrap; line-height: 1.3; text-align: center'>") +
           (Ltr() ? QChar(0x200E) : QChar(0x200F)) + badges.join(QStringLiteral("     ")) +
           QStringLiteral("</div>");
}

// Larger units appear only once they are reached, and numbers are not padded: 59 gives "59", 3600
// gives "1:0:0" and 90061 gives "1d/1:1:1".
QString ExamOverlay::CountdownText(qint64 s) {
    QString text;
    if (s >= 86400) text += QStringLiteral("%1d/").arg(s / 86400);
    if (s >= 3600) text += QStringLiteral("%1:").arg((s % 86400) / 3600);
    if (s >= 60) text += QStringLiteral("%1:").arg((s % 3600) / 60);
    return text + QString::number(s % 60);
}

// Hours are not folded into days; 5400 seconds give "01:30:00".
QString ExamOverlay::ClockText(qint64 s) {
    return QString::asprintf("%02lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
}

QByteArray ExamOverlay::ReportBytes(const QByteArray& examId, int correct,
                              const QVector<QPair<QByteArray, int>>& answers) {
    QByteArray out = examId;
    // The layout is the exam's id, one byte with the low eight bits of the correct count, then 13
    // bytes per answer: a 12-byte question id and the chosen option. With a 12-byte exam id, two
    // answers make 12 + 1 + 26 = 39 bytes.
    out.append(char(quint8(correct & 0xFF)));
    for (const auto& a : answers) {
        // The records carry no length, so an id of another size would shift all that follow it.
        if (a.first.size() != 12 || a.second < 0) continue;
        out.append(a.first);
        out.append(char(quint8(a.second)));
    }
    return out;
}

// The start of the wait is stored under the exam's id, where Show finds it when it builds a page
// for that exam again.
qint64 ExamOverlay::ReadWaitStart(const QByteArray& examId) {
    return ItemMetas::Number(examId);
}

bool ExamOverlay::WriteWaitStart(const QByteArray& examId, qint64 seconds) {
    return ItemMetas::SetNumber(examId, seconds);
}

// --- the page --------------------------------------------------------------------

void ExamOverlay::Show(ExamRow* exam) {
    // Showing the same exam again keeps its page, timers and running state and only clears the
    // questions. m_shown is needed because m_exam alone cannot tell a first call without an exam
    // from a repeated one.
    if (m_shown && exam == m_exam) {
        for (QuestionView* q : m_questions)
            q->Clear();
        show();
        return;
    }
    m_clock->hide();
    // setWidget would delete the old page at once; taking it out first puts that off until control
    // is back in the event loop, in case one of its own widgets led here.
    if (QWidget* old = takeWidget()) old->deleteLater();
    m_exam = exam;
    m_shown = true;
    // Makes the server answers and delayed scrolling of the previous page out of date.
    ++m_page;
    BuildPage();
    connect(m_start, &BusyButton::Clicked, this, &ExamOverlay::Start);
    connect(m_end, &BusyButton::Clicked, this, &ExamOverlay::End);
    if (m_exam) {
        // What is left of the wait in seconds: a 30-minute wait begun 600 seconds ago gives 1800 -
        // 600 = 1200. Below 1 it is over and the exam can start.
        const qint64 remaining = qint64(m_exam->settings().wait) * 60 + ReadWaitStart(m_exam->id()) - Now();
        if (remaining < 1)
            m_start->show();
        else
            Retake(remaining);
    }
    show();
    m_clock->raise();
}

void ExamOverlay::BuildPage() {
    auto* page = new QWidget;
    // Set now: the questions read it while they are built, before the page is shown here.
    page->setLayoutDirection(layoutDirection());
    page->setStyleSheet(QLatin1String(kPageStyle));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(5);

    auto* head = new QWidget(page);
    head->setObjectName(QStringLiteral("head"));
    head->setAttribute(Qt::WA_StyledBackground, true);
    auto* headLayout = new QVBoxLayout(head);
    headLayout->setContentsMargins(20, 20, 20, 20);
    headLayout->setSpacing(0);
    // The exam's name as the publisher wrote it (the name key is lower-cased
    // for search), as text: the title's markup is ours.
    const QString name = m_exam ? m_exam->row().name.toHtmlEscaped() : QString();
    m_title =
        new QLabel(QStringLiteral("<div style='font-size: 18px; font-weight: bold; text-align: center'>") +
                       name + QStringLiteral("</div>"),
                   head);
    m_title->setWordWrap(true);
    headLayout->addWidget(m_title);
    // The label of the previous page goes with that page, so the pointer must not outlast it when
    // this exam has no badges.
    m_badges = nullptr;
    const QString badges =
        m_exam ? Badges(m_exam->settings(), m_exam->passed(), m_exam->prerequisite()) : QString();
    if (!badges.isEmpty()) {
        m_badges = new QLabel(badges, head);
        m_badges->setObjectName(QStringLiteral("feature"));
        m_badges->setWordWrap(true);
        headLayout->addWidget(m_badges);
    }
    layout->addWidget(head);

    m_box = new QWidget(page);
    auto* boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(0);
    // Only the pointers are dropped; the old question views belong to the old page.
    m_questions.clear();
    const QJsonArray questions = m_exam ? m_exam->questions() : QJsonArray();
    for (int i = 0; i < questions.size(); ++i) {
        auto* q = new QuestionView(i + 1, questions.at(i).toObject(), m_folder, m_box);
        // Only the questions after the first get the dotted top border.
        q->setObjectName(i == 0 ? QString() : QStringLiteral("question"));
        q->setAttribute(Qt::WA_StyledBackground, true);
        boxLayout->addWidget(q);
        m_questions << q;
    }
    m_box->hide();
    layout->addWidget(m_box);

    // Both buttons start hidden: Show, or the end of the wait, brings up the start button, and
    // Begin the end button.
    m_end = new BusyButton(tr("End Exam"), page);
    m_end->setAttribute(Qt::WA_StyledBackground, true);
    m_end->hide();
    layout->addWidget(m_end);
    m_start = new BusyButton(tr("Start Exam"), page);
    m_start->setAttribute(Qt::WA_StyledBackground, true);
    m_start->hide();
    layout->addWidget(m_start);
    layout->addSpacing(5);

    m_netError = ErrorLabel(QStringLiteral("error"), Notice(tr("Exam Server Failed.")), page);
    layout->addWidget(m_netError);
    m_timeOver = ErrorLabel(QStringLiteral("error"), Notice(tr("Exam Time Over.")), page);
    layout->addWidget(m_timeOver);
    m_result = ErrorLabel(QStringLiteral("result"), QString(), page);
    layout->addWidget(m_result);
    m_retake = ErrorLabel(QStringLiteral("error"), QString(), page);
    layout->addWidget(m_retake);
    layout->addStretch(1);

    // Coarse: a second that comes a little late costs nothing here.
    m_clockTimer = new QTimer(page);
    // Both timers are children of the page, so they are deleted with it and a new page starts with
    // its own, stopped.
    m_clockTimer->setInterval(1000);
    m_clockTimer->setTimerType(Qt::VeryCoarseTimer);
    connect(m_clockTimer, &QTimer::timeout, this, &ExamOverlay::ClockTick);
    m_retakeTimer = new QTimer(page);
    m_retakeTimer->setInterval(1000);
    m_retakeTimer->setTimerType(Qt::VeryCoarseTimer);
    connect(m_retakeTimer, &QTimer::timeout, this, &ExamOverlay::RetakeTick);
    m_clockLeft = 0;
    m_retakeLeft = 0;

    setWidget(page);
}

// --- an attempt ------------------------------------------------------------------

void ExamOverlay::Start() {
    // While a server check is under way the button is busy, and another click must not send a
    // second one.
    if (!m_exam || m_start->Busy()) return;
    // An exam already passed, or one that is not online, starts without asking the server.
    if (m_exam->passed() || !m_exam->online()) {
        Begin();
        return;
    }
    m_netError->hide();
    // Without a check function an online exam cannot be cleared to start, which is shown as a
    // server failure.
    if (!m_startCheck) {
        m_netError->show();
        return;
    }
    m_start->SetBusy(true);
    const quint64 page = m_page;
    const quint64 visit = m_visit;
    QPointer<ExamOverlay> self(this);
    m_startCheck(m_exam->id(), [self, page, visit](bool failed, qint64 seconds) {
        // The overlay may have moved on to another exam or another row (or be
        // gone) by now: an exam the user has left never starts unseen.
        if (!self || self->m_page != page || self->m_visit != visit || !self->m_exam) return;
        self->m_start->SetBusy(false);
        if (failed) {
            self->m_netError->show();
        } else if (seconds <= 0) {
            self->Begin();
        } else {
            // The local wait ends when the server's does.
            ExamRow* exam = self->m_exam;
            // With a wait of 3600 seconds and 600 left on the server, the start is written as 3000
            // seconds ago, so Show later works out the same 600.
            WriteWaitStart(exam->id(), self->Now() - (qint64(exam->settings().wait) * 60 - seconds));
            self->Retake(seconds);
        }
    });
}

// A check still under way returns early once m_visit has changed and so never reaches its own
// SetBusy(false); the button is released here instead. There is no button before the first page is
// built.
void ExamOverlay::Leave() {
    ++m_visit;
    if (m_start) m_start->SetBusy(false);
}

void ExamOverlay::Begin() {
    if (!m_exam) return;
    // Started from the keyboard: the keyboard goes on to the first option.
    const bool keyboard = m_start->hasFocus();
    for (QuestionView* q : m_questions)
        q->Clear();
    // ClockTick and End do nothing unless the exam is running, so this comes before the timer
    // starts.
    m_exam->SetRunning(true);
    // Removes the green that End puts on the correct options after a pass; they would otherwise be
    // given away in the next attempt.
    m_box->setStyleSheet(QString());
    m_box->show();
    m_end->show();
    m_result->hide();
    m_timeOver->hide();
    m_start->hide();
    m_netError->hide();
    if (keyboard) FocusRing::FocusFirstIn(m_box);
    const int minutes = m_exam->settings().time;
    // A time of 0 means no limit, so no clock is shown or started.
    if (minutes == 0) return;
    m_clockLeft = qint64(minutes) * 60;
    m_clock->setText(ClockText(m_clockLeft));
    m_clock->adjustSize();
    m_clock->move(18, height() - 48);
    m_clock->show();
    m_clock->raise();
    m_clockTimer->start();
}

void ExamOverlay::ClockTick() {
    if (!m_exam || !m_exam->running()) return;
    m_clock->setText(ClockText(m_clockLeft));
    m_clock->adjustSize();
    // The value is shown before it is lowered, so the attempt ends on the tick that shows
    // 00:00:00. With 60 seconds that is the 61st tick, as the first repeats the value Begin set.
    if (--m_clockLeft == -1) {
        m_timeOver->show();
        End();
    }
}

void ExamOverlay::End() {
    if (!m_exam || !m_exam->running()) return;
    ExamRow* exam = m_exam;
    // Ended from the keyboard (or by the clock while the keyboard was here):
    // the keyboard stays on the overlay, at "Start Exam" when it shows.
    const bool keyboard = hasFocus() || isAncestorOf(QApplication::focusWidget());
    // From here on a further click or tick returns at once. The focus had to be read before this
    // point, because hiding a focused widget moves the focus away.
    exam->SetRunning(false);
    m_clockTimer->stop();
    m_clock->hide();
    m_box->hide();
    m_result->show();
    m_end->hide();

    int correct = 0;
    QVector<QPair<QByteArray, int>> answers;
    for (QuestionView* q : m_questions) {
        // Option 0 is the correct one and a negative value means no choice. Unanswered questions
        // are left out of the report but still count in the total: 3 correct, 1 wrong and 1 open
        // give 3 of 5, or 60 percent.
        const int k = q->chosen();
        if (k == 0) ++correct;
        if (k >= 0) answers.append({q->id(), k});
    }
    const int total = m_questions.size();
    const ExamSettings& s = exam->settings();
    const bool passed = Passed(correct, total, s.mark);
    // Read before SetPassed below, since the wait and the report depend on how the exam stood
    // before this attempt.
    const bool wasPassed = exam->passed();
    if (passed) {
        m_result->setText(QStringLiteral("<div style='color:#098'>") +
                          Notice(tr("Exam Passed %1 %2.").arg(correct).arg(total)) +
                          QStringLiteral("</div>"));
        // The correct options turn green.
        m_box->setStyleSheet(QStringLiteral("#answer {color: #098}"));
        m_box->show();
    } else {
        m_result->setText(QStringLiteral("<div style='color:#B05'>") +
                          Notice(tr("Exam Failed %1 %2.").arg(correct).arg(total)) +
                          QStringLiteral("</div>"));
        // An exam passed earlier can be tried again at once. Otherwise the start of the wait is
        // stored as well as shown, so that opening the exam again does not skip it.
        if (!wasPassed && s.wait != 0) {
            WriteWaitStart(exam->id(), Now());
            Retake(qint64(s.wait) * 60);
        } else {
            m_start->show();
        }
    }

    // A pass is never taken back by a later failure, and an earlier pass is not reported again. A
    // first pass is recorded and reported; a failure is only when the exam is online. The row is
    // updated before the report function sees it.
    if (!wasPassed && (passed || exam->online())) {
        exam->SetPassed(passed);
        if (m_report) m_report(exam, ReportBytes(exam->id(), correct, answers));
    }
    if (keyboard) {
        if (m_start->isVisible())
            m_start->setFocus(Qt::TabFocusReason);
        else
            setFocus(Qt::TabFocusReason);
    }
    // The result comes into view (with "Start Exam" above it when that
    // shows) once the page has its new height: the questions went, or stay
    // above it, and the hidden "End Exam" may have taken the scroll with it.
    const quint64 page = m_page;
    // The page number is compared because Show may replace the page before this runs. The result
    // is brought into view last, so it wins when the two do not fit together.
    QTimer::singleShot(0, this, [this, page] {
        if (page != m_page || !m_result->isVisible()) return;
        if (m_start->isVisible()) ensureWidgetVisible(m_start);
        ensureWidgetVisible(m_result);
    });
    Q_EMIT Ended();
}

// --- the retake wait ---------------------------------------------------------------

void ExamOverlay::Retake(qint64 seconds) {
    // The first value is shown at once, not after a second, and that step already lowers the
    // count. With 3 seconds, 3 appears now and the start button returns two ticks later; with 1
    // the timer is not started at all.
    m_start->hide();
    m_retake->show();
    m_retakeLeft = seconds;
    ShowRetakeStep();
    if (m_retakeLeft > 0) m_retakeTimer->start();
}

void ExamOverlay::RetakeTick() {
    if (m_retakeLeft <= 0) return;
    ShowRetakeStep();
}

void ExamOverlay::ShowRetakeStep() {
    m_retake->setText(Notice(tr("Retake After %1").arg(CountdownText(m_retakeLeft))));
    // The step that brings the count to 0 also ends the wait: the messages of the failed attempt
    // go and the start button takes their place.
    if (--m_retakeLeft > 0) return;
    m_retakeLeft = 0;
    m_retakeTimer->stop();
    m_result->hide();
    m_timeOver->hide();
    m_retake->hide();
    m_start->show();
}
