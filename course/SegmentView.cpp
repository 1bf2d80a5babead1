/*
 * Builds a collapsible block from a head and a body, and keeps the arrow, the body's visibility
 * and m_expanded in agreement by passing state changes through SetExpanded. Rows are added to the
 * body's layout from outside, so both expansion and search walk that layout and pick out entries
 * by type. Expanding asks the rows to build themselves; searching hides or shows the segment
 * without touching its expanded state.
 */
#include "course/SegmentView.h"

#include "course/DescriptionLabel.h"
#include "model/CourseModel.h"
#include "course/ContentRow.h"
#include "course/SegmentHead.h"
#include "course/PanelHost.h"
#include "store/BrandConfig.h"

#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

SegmentView::SegmentView(PanelHost* win, const QString& name, const QString& desc, const QString& folder,
                         QWidget* parent)
    : SearchIndex(parent), m_win(win), m_name(name), m_desc(desc) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_head = new SegmentHead(this, name, win->LargeFont(), this);
    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 7, 0, 7);
    m_bodyLayout->setSpacing(0);
    if (CourseModel::HasDescription(desc)) {
        auto* label = new DescriptionLabel(m_body);
        label->setObjectName(QStringLiteral("desc"));
        label->SetFolder(QDir(folder).filePath(QStringLiteral("data")));
        label->SetHtml(QStringLiteral("<style>a {color: %1}</style><div style='line-height: 1.1;'>")
                           .arg(QString::fromLatin1(BrandConfig::palette::link)) +
                       desc + QStringLiteral("</div>"));
        label->setContentsMargins(15, 0, 15, 7);
        label->setWordWrap(true);
        label->setOpenExternalLinks(true);
        label->Realize();
        m_bodyLayout->addWidget(label);
    }
    layout->addWidget(m_head);
    layout->addWidget(m_body);
    // Must come last: it uses the head's arrow and the body, which have to exist by then.
    SetExpanded(false);
}

void SegmentView::SetExpanded(bool on) {
    m_expanded = on;
    if (on) {
        // Rows are built before the body becomes visible, so a collapsed segment has not asked its
        // rows to build. Widgets that are not a ContentRow fail the cast and are skipped.
        for (int i = 0; i < m_bodyLayout->count(); ++i)
            if (auto* row = qobject_cast<ContentRow*>(m_bodyLayout->itemAt(i)->widget())) row->Build();
    }
    m_body->setVisible(on);
    // The icon key is "d" when expanded or "u" when collapsed, followed by the palette's image
    // key.
    const QString key = QLatin1String(on ? "d" : "u") + QString::fromLatin1(BrandConfig::palette::imageKey);
    m_head->arrow()->setPixmap(m_win->Icon(key));
}

void SegmentView::Toggle() {
    SetExpanded(!m_expanded);
}

bool SegmentView::Search(const QString& text) {
    bool matched = false;
    // Search stands on the left of the || so that it runs for every entry. With the operands
    // swapped, the first match would stop later rows from updating their own visibility.
    for (int i = 0; i < m_bodyLayout->count(); ++i) {
        if (auto* entry = qobject_cast<SearchIndex*>(m_bodyLayout->itemAt(i)->widget()))
            matched = entry->Search(text) || matched;
    }
    const bool shown = text.isEmpty() || matched || m_name.contains(text) || m_desc.contains(text);
    setVisible(shown);
    return shown;
}
