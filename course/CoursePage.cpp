#include "course/CoursePage.h"

#include "model/CourseModel.h"
#include "course/ExamRow.h"
#include "course/MediaRow.h"
#include "course/SegmentView.h"
#include "course/TextRow.h"
#include "course/PanelHost.h"

#include <QFontMetrics>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// The width a one-line plain label gives its text.
int TextWidth(const QLabel* label, const QString& text) {
    return label->fontMetrics().boundingRect(QRect(0, 0, 4000, 4000), int(label->alignment()), text).width();
}
} // namespace

CoursePage::CoursePage(PanelHost* win, QWidget* parent) : SearchPane(parent), m_win(win) {
    QScrollBar* bar = scrollArea()->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &CoursePage::BuildVisible);
    connect(bar, &QScrollBar::rangeChanged, this, &CoursePage::BuildVisible);
}

void CoursePage::Load(const QString& folder, const QJsonObject& info, const QJsonArray& data,
                   const QJsonObject& userRecord) {
    CloseSearch();
    SetTitle(QFontMetrics(m_win->LargeFont())
                 .elidedText(info.value(QStringLiteral("name")).toString(), Qt::ElideRight, 2300));
    QWidget* list = NewContent();
    m_list = new QVBoxLayout(list);
    m_list->setSpacing(0);
    m_list->setContentsMargins(0, 0, 0, 10);
    m_rows.clear();
    m_segments.clear();
    m_flat.clear();
    m_nextFlat = 0;

    const CourseListing listing = CourseModel::List(data, userRecord, folder);
    m_rows.reserve(listing.rows.size());
    m_segments.reserve(listing.segments.size());
    // Rows before the first segment come first; every segment (empty ones
    // too) follows in order with its rows.
    int next = 0;
    // Rows outside segments are built when they come into view (below).
    ContentRow::SetDeferBuild(true);
    for (int s = -1; s < listing.segments.size(); ++s) {
        QWidget* parent = list;
        QVBoxLayout* layout = m_list;
        SegmentView* segment = nullptr;
        if (s >= 0) {
            segment = new SegmentView(m_win, listing.segments[s].name, listing.segments[s].desc, folder, list);
            m_list->addWidget(segment);
            m_segments.append(segment);
            parent = segment->body();
            layout = segment->bodyLayout();
        }
        for (; next < listing.rows.size() && listing.rows[next].segment == s; ++next) {
            const CourseRow& row = listing.rows[next];
            ExamRow* gate = row.gate >= 0 ? static_cast<ExamRow*>(m_rows[row.gate]) : nullptr;
            ContentRow* widget = nullptr;
            switch (row.kind) {
            case CourseRow::Media:
                widget = new MediaRow(m_win, row, segment, gate, folder, parent);
                break;
            case CourseRow::Page:
                widget = new TextRow(m_win, row, segment, gate, folder, parent);
                break;
            default:
                widget = new ExamRow(m_win, row, segment, gate, parent);
                break;
            }
            layout->addWidget(widget);
            m_rows.append(widget);
            if (!segment) m_flat.append(widget);
        }
    }
    ContentRow::SetDeferBuild(false);
    m_list->addStretch(1);
    SizePlaceholders();
    ShowContent();
    show();
}

void CoursePage::SizePlaceholders() {
    if (m_flat.isEmpty()) return;
    // One built row of each shape (with and without a duration) gives the
    // size of the others; only the name and duration texts change the width.
    ContentRow* model[2] = {nullptr, nullptr};
    for (ContentRow* row : m_flat) {
        const int shape = row->row().duration != 0 ? 1 : 0;
        if (model[shape]) continue;
        row->Build();
        row->ensurePolished();
        model[shape] = row;
        if (model[0] && model[1]) break;
    }
    QSize hint[2], minimum[2];
    int base[2] = {0, 0};
    for (int shape = 0; shape < 2; ++shape) {
        ContentRow* m = model[shape];
        if (!m) continue;
        hint[shape] = m->sizeHint();
        minimum[shape] = m->minimumSizeHint();
        base[shape] = TextWidth(m->nameLabel(), m->nameLabel()->text());
        if (QLabel* time = m->timeLabel()) base[shape] += TextWidth(time, time->text());
    }
    // Rows filling the first screen are built at once; the rest get their size.
    int height = scrollArea()->viewport()->height();
    if (height < 100) height = 1000;
    int y = 0;
    for (ContentRow* row : m_flat) {
        const int shape = row->row().duration != 0 ? 1 : 0;
        ContentRow* m = model[shape];
        if (y < height) row->Build();
        if (row->built()) {
            y += hint[shape].height();
            continue;
        }
        int width = TextWidth(m->nameLabel(), row->NameText());
        if (QLabel* time = m->timeLabel())
            width += TextWidth(time, CourseModel::DurationText(row->row().duration));
        const int grow = width - base[shape];
        row->SetPlaceholder(hint[shape] + QSize(grow, 0), minimum[shape] + QSize(grow, 0));
        y += hint[shape].height();
    }
    while (m_nextFlat < m_flat.size() && m_flat[m_nextFlat]->built())
        ++m_nextFlat;
}

void CoursePage::BuildVisible() {
    if (m_nextFlat >= m_flat.size()) return;
    // The scroll bar can change before the list has placed new rows, which
    // all sit at the top until then.
    if (QLayout* layout = content()->layout()) layout->activate();
    const int top = scrollArea()->verticalScrollBar()->value();
    const int height = scrollArea()->viewport()->height();
    // A screen above and below as well, for smooth kinetic scrolling.
    const QRect near(0, top - height, 1 << 20, 3 * height);
    for (int i = m_nextFlat; i < m_flat.size(); ++i) {
        ContentRow* row = m_flat[i];
        if (!row->built() && !row->isHidden() && row->geometry().intersects(near)) row->Build();
    }
    while (m_nextFlat < m_flat.size() && m_flat[m_nextFlat]->built())
        ++m_nextFlat;
}

void CoursePage::Search(const QString& text) {
    if (!m_list) return;
    for (int i = 0; i < m_list->count(); ++i) {
        if (auto* entry = qobject_cast<SearchIndex*>(m_list->itemAt(i)->widget())) entry->Search(text);
    }
}
