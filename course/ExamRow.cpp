/*
 * Builds an exam row by passing its arguments on to ContentRow.
 */
#include "course/ExamRow.h"

ExamRow::ExamRow(PanelHost* win, const CourseRow& row, SegmentView* segment, ExamRow* gate, QWidget* parent)
    : ContentRow(win, row, segment, gate, parent) {}
