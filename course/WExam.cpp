/*
 * Passes its construction arguments on to WContent and adds no behaviour here.
 */
#include "course/WExam.h"

WExam::WExam(WinApi* win, const CourseRow& row, WSegment* segment, WExam* gate, QWidget* parent)
    : WContent(win, row, segment, gate, parent) {}
