#pragma once
#include "model/CourseModel.h"

#include <QByteArray>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QVector>

#include <functional>

class BusyButton;
class QLabel;
class QTimer;
class ExamRow;
class QuestionView;

// The exam overlay of the playback area: the exam's name and badges, "Start
// Exam", then the shuffled questions with "End Exam" and, for a timed exam,
// a countdown clock. Ending scores the attempt against the exam's "mark",
// shows the result, keeps the retake wait in the exam's progress row (metas,
// key 0: seconds since the epoch from which the wait counts), reports the
// result through the main window and sets the row's passed flag, which opens
// the rows the exam gates. Online exams ask the application server first.
// Its texts are translation keys; it is laid out in the interface's direction,
// while each question and option reads in the direction of its own text.
//
// GUI thread only. The page (questions, labels, buttons, both timers) is
// rebuilt whenever another exam is shown; showing the same exam again only
// clears the chosen options.
class ExamOverlay : public QScrollArea {
    Q_OBJECT
public:
    // Seconds since the epoch; the retake rows and waits are counted with it.
    using Clock = std::function<qint64()>;
    // Called with (failed: the request ended with a network error, "x-wait" seconds).
    using CheckReply = std::function<void(bool failed, qint64 seconds)>;
    // Sends the start check of exam id and calls the reply handler once.
    using StartCheck = std::function<void(const QByteArray& examId, const CheckReply& reply)>;
    // Queues the exam report of the row; when the row is passed, records the pass.
    using Report = std::function<void(ExamRow* exam, const QByteArray& report)>;

    explicit ExamOverlay(QWidget* parent = nullptr);

    // The main window's services; tests hand in doubles.
    void SetClock(Clock now) { m_now = std::move(now); }
    void SetStartCheck(StartCheck check) { m_startCheck = std::move(check); }
    void SetReport(Report report) { m_report = std::move(report); }
    // The course's "data" folder, where question pictures are.
    void SetFolder(const QString& folder) { m_folder = folder; }
    // Bands at the edges that the playback area's own controls cover (head bar
    // above, side-panel toggle and clock below): the questions scroll between them.
    void KeepClear(const QMargins& bands) { setViewportMargins(bands); }

    // Shows the overlay for exam (nullptr: an empty page).
    void Show(ExamRow* exam);
    // "Start Exam": passed or offline exams begin at once; online ones ask first.
    void Start();
    // The playback area shows something else: a start check still on its way
    // no longer starts anything (the user has left the exam), and "Start Exam"
    // is free again for the next visit.
    void Leave();
    // The questions and "End Exam" show, the row runs and a timed exam's clock starts.
    void Begin();
    // "End Exam" or time over: scores, shows the result, keeps the wait, reports.
    void End();
    // One second of the exam clock and of the retake countdown; their timers
    // call these every 1000 ms (tests call them directly).
    void ClockTick();
    void RetakeTick();
    // Hides "Start Exam" and counts down seconds until a retake is allowed.
    void Retake(qint64 seconds);

    // --- the rules, without widgets ---
    // Percent of correct answers rounded half away from zero; -1 without questions.
    static int Percent(int correct, int total);
    // Passed when there is a question and the percentage reaches mark.
    static bool Passed(int correct, int total, int mark);
    // "%1 Minutes" (translated) up to 60 minutes, then "%1 Hours" up to 1440,
    // then "%1 Days" (rounded); a count of one takes the singular key.
    static QString WaitText(int minutes);
    // "%1 Minutes" or, for one, "%1 Minute", translated.
    static QString MinutesText(int minutes);
    // The badges label's HTML; empty when no badge applies.
    static QString Badges(const ExamSettings& settings, bool passed, bool prerequisite);
    // The retake countdown's number: "1d/1:1:1", "40:0", "59".
    static QString CountdownText(qint64 seconds);
    // "hh:mm:ss".
    static QString ClockText(qint64 seconds);
    // exam id (12) | correct mod 256 (1) | (question id (12), option (1)) per answered question.
    // A question without a valid id is left out of the answers.
    static QByteArray ReportBytes(const QByteArray& examId, int correct,
                                  const QVector<QPair<QByteArray, int>>& answers);
    // The progress row of an exam: the time the wait counts from (0 when none).
    static qint64 ReadWaitStart(const QByteArray& examId);
    static bool WriteWaitStart(const QByteArray& examId, qint64 seconds);

    ExamRow* exam() const;
    const QVector<QuestionView*>& questions() const { return m_questions; }
    QWidget* page() const { return widget(); }
    QWidget* questionBox() const { return m_box; }
    QLabel* clock() const { return m_clock; }
    QLabel* title() const { return m_title; }
    QLabel* badges() const { return m_badges; }
    QLabel* networkError() const { return m_netError; }
    QLabel* timeOver() const { return m_timeOver; }
    QLabel* result() const { return m_result; }
    QLabel* retakeNotice() const { return m_retake; }
    BusyButton* startButton() const { return m_start; }
    BusyButton* endButton() const { return m_end; }
    QTimer* clockTimer() const { return m_clockTimer; }
    QTimer* retakeTimer() const { return m_retakeTimer; }
    qint64 retakeLeft() const { return m_retakeLeft; }

Q_SIGNALS:
    // A running attempt has ended (by "End Exam" or by its clock).
    void Ended();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void BuildPage();
    void ShowRetakeStep();
    qint64 Now() const;

    Clock m_now;
    StartCheck m_startCheck;
    Report m_report;
    QString m_folder;
    QPointer<ExamRow> m_exam;
    bool m_shown = false; // an exam page has been built at least once
    quint64 m_page = 0;   // bumped per page; a start check answering an older page is dropped
    quint64 m_visit = 0;  // bumped by Leave; a start check answering an earlier visit is dropped

    QLabel* m_clock; // a direct child of the overlay, over the page
    QVector<QuestionView*> m_questions;
    // The page's widgets (owned by the page, replaced with it).
    QWidget* m_box = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_badges = nullptr;
    QLabel* m_netError = nullptr;
    QLabel* m_timeOver = nullptr;
    QLabel* m_result = nullptr;
    QLabel* m_retake = nullptr;
    BusyButton* m_start = nullptr;
    BusyButton* m_end = nullptr;
    QTimer* m_clockTimer = nullptr;
    QTimer* m_retakeTimer = nullptr;
    qint64 m_clockLeft = 0;  // R of the running clock
    qint64 m_retakeLeft = 0; // S of the retake countdown
};
