/*
 * Rewrites the row's HTML once, at construction, so that text() returns a page whose picture
 * sources already point into the course folder.
 */
#include "course/TextRow.h"

#include <QDir>
#include <QRegularExpression>

TextRow::TextRow(PanelHost* win, const CourseRow& row, SegmentView* segment, ExamRow* gate, const QString& folder,
             QWidget* parent)
    : ContentRow(win, row, segment, gate, parent) {
    m_text = LocalPictures(row.text, folder);
}

QString TextRow::LocalPictures(const QString& html, const QString& folder) {
    // An img tag up to its src value's first character (after any quote).
    static const QRegularExpression src(QStringLiteral("<img\\b[^>]*?\\bsrc\\s*=\\s*[\"']?(/img/)"),
                                        QRegularExpression::CaseInsensitiveOption);
    // The path is placed inside an HTML attribute, so characters such as & and the double quote
    // are escaped.
    const QString data = QDir(folder).filePath(QStringLiteral("data")).toHtmlEscaped() + QLatin1Char('/');
    QString out;
    out.reserve(html.size());
    int done = 0;
    // Only capture 1, the "/img/" prefix, is replaced; the text between is copied unchanged. With
    // folder "/c/7", src="/img/a.png" becomes src="/c/7/data/a.png".
    for (auto it = src.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += html.midRef(done, m.capturedStart(1) - done);
        out += data;
        done = m.capturedEnd(1);
    }
    out += html.midRef(done);
    return out;
}
