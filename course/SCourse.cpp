/*
 * Turns a course's documents into the page's list of widgets. Load has CourseModel::List flatten
 * the documents into segments and rows, then walks both in step, placing each row in the page's
 * own layout or in its segment's body. The pointers it gathers in m_rows and m_segments belong to
 * the current list only and are reset on every Load. Search then works on the top-level entries of
 * that list.
 */
#include "course/SCourse.h"

#include "course/CourseModel.h"
#include "course/WExam.h"
#include "course/WMedia.h"
#include "course/WSegment.h"
#include "course/WText.h"
#include "course/WinApi.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

SCourse::SCourse(WinApi* win, QWidget* parent) : WSPane(parent), m_win(win) {}

void SCourse::Load(const QString& folder, const QJsonObject& info, const QJsonArray& data,
                   const QJsonObject& userRecord) {
    CloseSearch();
    // The title is cut at 2300 pixels measured in the window's large font, whatever font the title
    // is drawn in.
    SetTitle(QFontMetrics(m_win->LargeFont())
                 .elidedText(info.value(QStringLiteral("name")).toString(), Qt::ElideRight, 2300));
    QWidget* list = NewContent();
    m_list = new QVBoxLayout(list);
    m_list->setSpacing(0);
    m_list->setContentsMargins(0, 0, 0, 10);
    m_rows.clear();
    m_segments.clear();

    const CourseListing listing = CourseModel::List(data, userRecord, folder);
    m_rows.reserve(listing.rows.size());
    m_segments.reserve(listing.segments.size());
    // Rows before the first segment come first; every segment (empty ones
    // too) follows in order with its rows.
    int next = 0;
    for (int s = -1; s < listing.segments.size(); ++s) {
        QWidget* parent = list;
        QVBoxLayout* layout = m_list;
        WSegment* segment = nullptr;
        if (s >= 0) {
            segment = new WSegment(m_win, listing.segments[s].name, listing.segments[s].desc, list);
            m_list->addWidget(segment);
            m_segments.append(segment);
            parent = segment->body();
            layout = segment->bodyLayout();
        }
        // Relies on rows sorted by segment, since next never goes back. Rows with segments -1, 0,
        // 0, 2 are taken as one, two, none and one over the passes -1 to 2.
        for (; next < listing.rows.size() && listing.rows[next].segment == s; ++next) {
            const CourseRow& row = listing.rows[next];
            // gate is an index into the listing, and m_rows grows in the same order, so it must
            // name an exam row placed earlier.
            WExam* gate = row.gate >= 0 ? static_cast<WExam*>(m_rows[row.gate]) : nullptr;
            WContent* widget = nullptr;
            switch (row.kind) {
            case CourseRow::Media:
                widget = new WMedia(m_win, row, segment, gate, folder, parent);
                break;
            case CourseRow::Page:
                widget = new WText(m_win, row, segment, gate, folder, parent);
                break;
            default:
                widget = new WExam(m_win, row, segment, gate, parent);
                break;
            }
            layout->addWidget(widget);
            m_rows.append(widget);
        }
    }
    m_list->addStretch(1);
    ShowContent();
    show();
}

void SCourse::Search(const QString& text) {
    if (!m_list) return;
    for (int i = 0; i < m_list->count(); ++i) {
        // The closing stretch has no widget and is skipped. Rows inside a segment are not in this
        // layout; only their segment gets the call.
        if (auto* entry = qobject_cast<WSearch*>(m_list->itemAt(i)->widget())) entry->Search(text);
    }
}
