/*
 * Shows one HTML page with its pictures set apart and scaled to the widget. Show loads the HTML,
 * records the position of each picture character in m_images, splits paragraphs around the
 * pictures while correcting those positions, and then calls Refit. Refit relies on m_images
 * matching the document, so any later edit of the text has to update the list too. It runs again
 * on every resize, and clicked links go through OpenLink instead of the browser's own navigation.
 */
#include "course/TextOverlay.h"

#include "course/ConfinedDocument.h"
#include "model/CourseLink.h"
#include "platform/Platform.h"

#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

namespace {
// The picture's natural width, read once from its file.
constexpr int kNaturalWidth = QTextFormat::UserProperty;
// Room left beside a picture: the document margins and the scroll bar.
constexpr int kPictureRoom = 42;

// Line height is 125 percent of the font's own, so it follows the size of headings and body text
// alike.
QTextBlockFormat BodyFormat() {
    QTextBlockFormat f;
    f.setLineHeight(125, QTextBlockFormat::ProportionalHeight);
    return f;
}

QTextBlockFormat PictureFormat() {
    QTextBlockFormat f;
    f.setTopMargin(5);
    f.setBottomMargin(10);
    f.setAlignment(Qt::AlignCenter);
    return f;
}
} // namespace

TextOverlay::TextOverlay(QWidget* parent) : QTextBrowser(parent), m_doc(new ConfinedDocument(this)) {
    setDocument(m_doc);
    setObjectName(QStringLiteral("TextOverlay"));
    setFrameShape(QFrame::NoFrame);
    setLayoutDirection(Qt::RightToLeft);
    // Lists the widget's actions, and it has none: no context menu.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // With automatic opening off, a click only emits anchorClicked, and OpenLink decides what
    // happens. Otherwise the browser would try to load the target in place of the page.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &TextOverlay::OpenLink);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
    QScroller* scroller = QScroller::scroller(viewport());
    QScrollerProperties props = scroller->scrollerProperties();
    props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                          QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                          QVariant::fromValue(QScrollerProperties::OvershootWhenScrollable));
    scroller->setScrollerProperties(props);
    document()->setDefaultStyleSheet(QStringLiteral("pre {white-space: normal}"));
    document()->setDocumentMargin(20);
}

// For example, "text<br/> <img src=x>" becomes "text<img src=x>". Only the break directly before
// the tag goes; of two in a row, the first stays. The match is case-sensitive.
QString TextOverlay::DropBreaks(const QString& html) {
    static const QRegularExpression re(QStringLiteral("<br/?>\\s*<(pre|img)"));
    QString out = html;
    out.replace(re, QStringLiteral("<\\1"));
    return out;
}

void TextOverlay::SetFolder(const QString& folder) {
    m_doc->SetFolder(folder);
}

void TextOverlay::Show(const QString& nameKey, const QString& html) {
    m_images.clear();
    m_doc->ForgetPictures();
    setHtml(QStringLiteral("<h2 style='text-align: center;'>") + nameKey + QStringLiteral("</h2>") +
            DropBreaks(html));
    document()->setDocumentMargin(20);

    QTextDocument* doc = document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid() || !f.charFormat().isImageFormat()) continue;
            // Equal pictures side by side share a fragment: one entry per picture.
            for (int i = 0; i < f.length(); ++i)
                m_images << f.position() + i;
        }
    }

    QTextCursor cursor(doc);
    cursor.select(QTextCursor::Document);
    // Merging changes only the line height and leaves the alignment of the heading and other
    // blocks alone. It is done before the splits, so the picture paragraphs made below do not get
    // the 125 percent.
    cursor.mergeBlockFormat(BodyFormat());

    // Every block inserted moves what follows it by one.
    auto shiftAfter = [this](int index) {
        for (int j = index + 1; j < m_images.size(); ++j)
            ++m_images[j];
    };
    bool joined = false; // this picture directly follows the previous one, in its paragraph
    // Gives each run of adjacent pictures its own paragraph. A picture at 10 gets a block inserted
    // before it, moves to 11, and a body block is inserted at 12. With pictures at 10 and 11, the
    // first insertion moves them to 11 and 12; they still touch, so the pair stays together and
    // the closing block goes in at 13.
    for (int i = 0; i < m_images.size(); ++i) {
        if (!joined) {
            cursor.setPosition(m_images[i]);
            cursor.insertBlock(PictureFormat());
            ++m_images[i];
            shiftAfter(i);
        }
        joined = i + 1 < m_images.size() && m_images[i + 1] == m_images[i] + 1;
        if (joined) continue;
        cursor.setPosition(m_images[i] + 1);
        cursor.insertBlock(BodyFormat());
        shiftAfter(i);
    }
    show();
    Refit();
}

void TextOverlay::Refit() {
    // An overlay 400 wide leaves 358: a picture 800 wide is shown at 358, one 200 wide stays at
    // 200. A negative room is caught by the lower limit of 1 below.
    const int room = width() - kPictureRoom;
    QTextCursor cursor(document());
    for (int pos : m_images) {
        cursor.setPosition(pos);
        // Selects exactly the picture's one character, so that setCharFormat changes this picture
        // and not its neighbour.
        cursor.setPosition(pos + 1, QTextCursor::KeepAnchor);
        QTextImageFormat f = cursor.charFormat().toImageFormat();
        if (!f.isValid()) continue;
        int natural = f.intProperty(kNaturalWidth);
        // A missing property reads as 0. The width is stored in the format so that later resizes
        // skip the image lookup and can grow the picture back; a picture that gave no width stays
        // at 0 and is looked up again next time.
        if (natural == 0) {
            const QVariant picture = m_doc->resource(QTextDocument::ImageResource, QUrl(f.name()));
            natural = picture.value<QImage>().width();
            f.setProperty(kNaturalWidth, natural);
        }
        f.setQuality(100);
        if (natural > 0) f.setWidth(std::max(1, std::min(natural, room)));
        cursor.setCharFormat(f);
    }
}

void TextOverlay::resizeEvent(QResizeEvent* e) {
    Refit();
    QTextBrowser::resizeEvent(e);
}

void TextOverlay::OpenLink(const QUrl& url) {
    // The platform opens what CourseLink allows. A bare fragment such as "#part2" scrolls within
    // the page, but "page.html#part2" has a path and so does not.
    if (CourseLink::MayOpen(url)) {
        Platform::instance()->Open(url);
    } else if (url.scheme().isEmpty() && url.path().isEmpty() && url.hasFragment()) {
        scrollToAnchor(url.fragment());
    }
    // Other links (local files, unknown schemes) open nothing.
}
