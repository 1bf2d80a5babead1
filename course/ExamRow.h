#pragma once
#include "course/ContentRow.h"

// An exam row: its settings and questions (row().exam, row().questions), and
// the flags the exam overlay and the window's gate check use.
class ExamRow : public ContentRow {
    Q_OBJECT
public:
    ExamRow(PanelHost* win, const CourseRow& row, SegmentView* segment, ExamRow* gate, QWidget* parent = nullptr);

    // In the user record's passed exams; set again by the exam overlay.
    bool passed() const { return m_row.passed; }
    void SetPassed(bool on) { m_row.passed = on; }
    // The exam gates every row listed after it.
    bool prerequisite() const { return m_row.prerequisite; }
    bool online() const { return m_row.online; }
    // Set by the exam overlay while the exam runs.
    bool running() const { return m_running; }
    void SetRunning(bool on) { m_running = on; }

    const ExamSettings& settings() const { return m_row.exam; }
    QJsonArray questions() const { return m_row.questions; }
    int count() const { return m_row.questions.size(); }

private:
    bool m_running = false;
};
