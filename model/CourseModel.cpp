/*
 * Turns a course's JSON into listing rows, file paths and display text, keeping no data of a
 * course between calls. Input that does not parse becomes an empty object or array, so later steps
 * read defaults instead of failing. List walks the top-level items and builds the rows, using
 * ItemId, Int and HasPassed to convert fields; ChooseMedia then picks one of a row's two media
 * versions. ImagePath and ImageReferences admit only names that pass IsSafeImageName. The
 * description functions rest on PlainText, except MarkDescription, which needs positions in the
 * markup itself.
 */
#include "model/CourseModel.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace {

// JSON numbers arrive as doubles; absent or non-numeric values read as 0.
qint64 Int(const QJsonValue& v) {
    double d = v.toDouble();
    if (!std::isfinite(d)) return 0;
    // Clamped before the cast, because converting a double outside the integer's range is
    // undefined. 9.0e15 lies below 2^53, so the limit is exact as a double. Fractions are cut
    // toward zero: 2.9 gives 2.
    if (d > 9.0e15) return qint64(9.0e15);
    if (d < -9.0e15) return qint64(-9.0e15);
    return qint64(d);
}

// Saturates instead of wrapping: 3000000000 gives 2147483647 and not a negative number.
int Int32(const QJsonValue& v) {
    qint64 i = Int(v);
    return int(qBound<qint64>(INT_MIN, i, INT_MAX));
}

bool IsHexDigit(QChar c) {
    ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

struct Entity {
    const char* name;
    ushort code;
};
// Named references that mean white space, plus the few that commonly carry
// text; any other named reference is kept as written (it is not white space).
const Entity kEntities[] = {{"nbsp", 0xa0},     {"ensp", 0x2002}, {"emsp", 0x2003},
                            {"thinsp", 0x2009}, {"amp", '&'},     {"lt", '<'},
                            {"gt", '>'},        {"quot", '"'},    {"apos", '\''}};

// Elements whose content is not text of the fragment.
const char* const kHiddenElements[] = {"script", "style", "head", "title"};

} // namespace

QJsonObject CourseModel::ParseInfo(const QByteArray& text) {
    QJsonDocument doc = QJsonDocument::fromJson(text);
    return doc.isObject() ? doc.object() : QJsonObject();
}

QJsonArray CourseModel::ParseData(const QByteArray& text) {
    QJsonDocument doc = QJsonDocument::fromJson(text);
    return doc.isArray() ? doc.array() : QJsonArray();
}

// 24 hex digits make 12 bytes; anything else gives an empty array, which callers take as no id.
// Upper and lower case give the same bytes, so ids compare equal however the document spells them.
QByteArray CourseModel::ItemId(const QString& hex) {
    if (hex.size() != 24) return {};
    // fromHex silently skips characters that are not hex digits, so without this check a bad
    // string would yield a shorter id instead of none.
    for (QChar c : hex)
        if (!IsHexDigit(c)) return {};
    return QByteArray::fromHex(hex.toLatin1());
}

QByteArray CourseModel::ItemId(const QJsonObject& item) {
    return ItemId(item.value("_id").toString());
}

// The hex is lower case whatever the document used, so one id has one file name. The low version
// differs by an L before the extension.
QString CourseModel::MediaFileName(const QByteArray& id, bool low) {
    if (id.size() != 12) return {};
    return QString::fromLatin1(id.toHex()) + (low ? QStringLiteral("L.velo") : QStringLiteral(".velo"));
}

QString CourseModel::MediaPath(const QString& folder, const QByteArray& id, bool low) {
    QString name = MediaFileName(id, low);
    // Joining an empty name would give the folder's own path, so a bad id returns an empty string
    // instead.
    return name.isEmpty() ? QString() : QDir(folder).filePath(name);
}

// Slot 0 is the normal version and slot 1 the low one. A low size of 0 means there is none, and
// the normal one is taken even when vlow asks for low. Name, cdn and size all follow c.low, so
// they describe the same file.
MediaChoice CourseModel::ChooseMedia(const CourseRow& row, bool vlow) {
    MediaChoice c;
    c.low = vlow && row.size[1] != 0;
    c.fileName = MediaFileName(row.id, c.low);
    c.cdn = row.cdn[c.low ? 1 : 0];
    c.size = row.size[c.low ? 1 : 0];
    return c;
}

bool CourseModel::IsSafeImageName(const QString& name) {
    // Two dots are refused anywhere in the name, so a..b.png fails as well as a step to the parent
    // folder.
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String(".."))) return false;
    if (name.contains('/') || name.contains('\\') || QDir::isAbsolutePath(name)) return false;
    // "C:x" names a drive-relative path on Windows.
    if (name.size() >= 2 && name[1] == ':' && name[0].isLetter()) return false;
    for (QChar c : name)
        if (c.unicode() < 0x20) return false;
    return true;
}

QString CourseModel::ImagePath(const QString& folder, const QString& name) {
    if (!IsSafeImageName(name)) return {};
    return QDir(folder).filePath(QStringLiteral("data/") + name);
}

namespace {
// Depth-first, with the images of nested items ahead of the item's own. Values of the wrong type
// convert to empty ones and add nothing.
void CollectImages(const QJsonArray& items, QStringList* names) {
    for (const QJsonValue& v : items) {
        const QJsonObject item = v.toObject();
        const QJsonValue nested = item.value(QLatin1String("items"));
        if (nested.isArray()) CollectImages(nested.toArray(), names);
        const QString img = item.value(QLatin1String("img")).toString();
        if (!img.isEmpty()) names->append(img);
        const QJsonArray imgs = item.value(QLatin1String("imgs")).toArray();
        // Names stand at the even positions: of four elements, 0 and 2 are read.
        for (int i = 0; i < imgs.size(); i += 2) {
            const QString name = imgs.at(i).toString();
            if (!name.isEmpty()) names->append(name);
        }
    }
}
} // namespace

// Keeps duplicates and returns names as written; ImagePath does the checking when a path is built.
QStringList CourseModel::ImageNames(const QJsonArray& items) {
    QStringList names;
    CollectImages(items, &names);
    return names;
}

QString CourseModel::DurationText(qint64 seconds) {
    if (seconds <= 0) return {};
    QString clock = QStringLiteral("%1:%2:%3")
                        .arg(seconds / 3600)
                        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // Drops a zero hour and then one leading zero of the minutes. 3725 stays 1:02:05, 65 goes from
    // 0:01:05 to 1:05, 605 gives 10:05, and 5 gives 0:05.
    static const QRegularExpression lead(QStringLiteral("^0:0?"));
    return clock.remove(lead);
}

// One pass over the fragment in which every branch moves i forward. Tags leave nothing behind, not
// even a space, so a<br>b reads as ab.
QString CourseModel::PlainText(const QString& html) {
    QString out;
    out.reserve(html.size());
    const int n = html.size();
    int i = 0;
    while (i < n) {
        const QChar c = html[i];
        if (c == '<') {
            if (html.midRef(i, 4) == QLatin1String("<!--")) {
                int end = html.indexOf(QLatin1String("-->"), i + 4);
                i = end < 0 ? n : end + 3;
                continue;
            }
            const QChar next = i + 1 < n ? html[i + 1] : QChar();
            if (!(next.isLetter() || next == '/' || next == '!' || next == '?')) {
                out += c; // a lone '<' is text
                ++i;
                continue;
            }
            int end = html.indexOf('>', i + 1);
            if (end < 0) break; // an unfinished tag ends the fragment
            // Skip the content of elements that hold no text.
            bool skipped = false;
            for (const char* hidden : kHiddenElements) {
                const QLatin1String tag(hidden);
                if (html.midRef(i + 1, tag.size()).compare(tag, Qt::CaseInsensitive) == 0) {
                    const QChar after = i + 1 + tag.size() < n ? html[i + 1 + tag.size()] : QChar();
                    // Only the start of the tag name matched: header begins with head but is
                    // another element, so its text must be kept.
                    if (after.isLetterOrNumber()) continue;
                    // The search starts after the opening tag and the end tag goes too, so
                    // <style>p{}</style>x leaves x. Without an end tag the rest of the fragment is
                    // dropped.
                    int close = html.indexOf(QLatin1String("</") + tag, end + 1, Qt::CaseInsensitive);
                    int closeEnd = close < 0 ? -1 : html.indexOf('>', close);
                    i = closeEnd < 0 ? n : closeEnd + 1;
                    skipped = true;
                    break;
                }
            }
            if (!skipped) i = end + 1;
            continue;
        }
        if (c == '&') {
            int semi = html.indexOf(';', i + 1);
            // At least one and at most 11 characters may stand between the ampersand and the
            // semicolon. This keeps a plain ampersand from pairing with a semicolon far along in
            // the sentence.
            if (semi > i + 1 && semi - i <= 12) {
                const QString ref = html.mid(i + 1, semi - i - 1);
                int code = -1;
                if (ref.startsWith('#')) {
                    bool ok = false;
                    // Both #x41 and #65 give 65, the letter A. A bare # leaves no digits, so the
                    // conversion fails and the reference stays as text.
                    code = ref.size() > 1 && (ref[1] == 'x' || ref[1] == 'X') ? ref.midRef(2).toInt(&ok, 16)
                                                                              : ref.midRef(1).toInt(&ok, 10);
                    if (!ok || code < 0 || code > 0x10ffff) code = -1;
                } else {
                    for (const Entity& e : kEntities)
                        if (ref == QLatin1String(e.name)) code = e.code;
                }
                // With no code found, control falls through to the end of the loop, which writes
                // the ampersand itself; the characters after it follow as ordinary text.
                if (code >= 0) {
                    if (code == 0xa0)
                        out += ' '; // a no-break space reads as a space
                    else {
                        const char32_t ucs = char32_t(code);
                        // Code points above 0xffff need two UTF-16 units, which a single QChar
                        // cannot hold.
                        out += QString::fromUcs4(&ucs, 1);
                    }
                    i = semi + 1;
                    continue;
                }
            }
        }
        out += c == QChar(0xa0) ? QChar(' ') : c;
        ++i;
    }
    return out;
}

// Markup that shows nothing counts as empty: <p>&nbsp;</p> becomes one space, which is then
// removed.
bool CourseModel::HasDescription(const QString& html) {
    static const QRegularExpression space(QStringLiteral("\\s"));
    return !PlainText(html).remove(space).isEmpty();
}

// Puts the mark directly before the first text, inside the tags that enclose it: in <p>Hi</p> it
// lands at position 3, before the H. Without any text it goes before the first closing tag, so
// <p></p> still gets it inside the paragraph, and failing that at the end.
QString CourseModel::MarkDescription(const QString& html, const QString& mark) {
    int firstClose = -1;
    int i = 0;
    const int n = html.size();
    while (i < n) {
        const QChar c = html.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (html.midRef(i, 4) == QLatin1String("<!--")) {
            const int end = html.indexOf(QLatin1String("-->"), i + 4);
            if (end < 0) break;
            i = end + 3;
        } else if (c == QLatin1Char('<') && i + 1 < n &&
                   (html.at(i + 1).isLetter() || html.at(i + 1) == QLatin1Char('/'))) {
            if (firstClose < 0 && html.at(i + 1) == QLatin1Char('/')) firstClose = i;
            // Past the tag's '>', skipping any quoted attribute value.
            QChar quote;
            int j = i + 1;
            for (; j < n; ++j) {
                const QChar d = html.at(j);
                if (!quote.isNull()) {
                    if (d == quote) quote = QChar();
                } else if (d == QLatin1Char('"') || d == QLatin1Char('\'')) {
                    quote = d;
                } else if (d == QLatin1Char('>')) {
                    break;
                }
            }
            if (j >= n) break; // an unclosed tag: no text follows
            // A style sheet or a script holds none of the text: skip past its end tag.
            for (const QLatin1String raw : {QLatin1String("style"), QLatin1String("script")}) {
                const QStringRef name = html.midRef(i + 1, raw.size());
                const QChar after = i + 1 + raw.size() < n ? html.at(i + 1 + raw.size()) : QChar();
                if (name.compare(raw, Qt::CaseInsensitive) == 0 && !after.isLetterOrNumber()) {
                    const int end = html.indexOf(QLatin1String("</") + raw, j, Qt::CaseInsensitive);
                    // A missing end tag, or one without its closing bracket, counts as reaching
                    // the end. The loop then stops and the placement for markup without text
                    // applies.
                    j = end < 0 ? n : html.indexOf(QLatin1Char('>'), end);
                    if (j < 0) j = n;
                }
            }
            if (j >= n) break;
            i = j + 1;
        } else {
            return html.left(i) + mark + html.mid(i);
        }
    }
    if (firstClose >= 0) return html.left(firstClose) + mark + html.mid(firstClose);
    return html + mark;
}

// The first character with a strong direction decides. Digits, spaces and punctuation have none
// and are passed over, so text made only of those takes the fallback.
bool CourseModel::RightToLeft(const QString& text, bool fallback) {
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        uint u = text.at(i).unicode();
        // A surrogate pair is joined first, since direction belongs to the whole code point and
        // not to its halves.
        if (QChar::isHighSurrogate(u) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            u = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        switch (QChar::direction(u)) {
        case QChar::DirL:
            return false;
        case QChar::DirR:
        case QChar::DirAL:
            return true;
        default:
            break;
        }
    }
    return fallback;
}

QString CourseModel::DirectionMark(const QString& text, bool ltr) {
    // The fallback is the layout's own direction, so 123 gets the left-to-right mark when ltr is
    // true.
    return RightToLeft(text, !ltr) ? QStringLiteral("\u200F") : QStringLiteral("\u200E");
}

QString CourseModel::DescriptionMark(const QString& html, bool ltr) {
    // Tags must go first, or the Latin letters of their names would decide the direction.
    return DirectionMark(PlainText(html), ltr);
}

// Lists each admissible name once, in order of first appearance: the course's own image, then each
// item's images before those of its nested items.
QStringList CourseModel::ImageReferences(const QJsonObject& info, const QJsonArray& data) {
    QStringList names;
    QSet<QString> seen;
    auto add = [&](const QJsonValue& v) {
        const QString name = v.toString();
        if (IsSafeImageName(name) && !seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    };
    add(info.value("img"));
    // Depth-first with an explicit stack: a deeply nested document cannot
    // exhaust the call stack.
    struct Level {
        QJsonArray array;
        int next;
    };
    QVector<Level> stack{{data, 0}};
    while (!stack.isEmpty()) {
        Level& top = stack.last();
        if (top.next >= top.array.size()) {
            stack.removeLast();
            continue;
        }
        // Advancing next before descending makes the walk resume at the following item. The append
        // below may move the stack's storage, so top must not be used after it.
        const QJsonObject item = top.array.at(top.next++).toObject();
        add(item.value("img"));
        for (const QJsonValue& v : item.value("imgs").toArray())
            add(v);
        const QJsonArray items = item.value("items").toArray();
        if (!items.isEmpty()) stack.append({items, 0});
    }
    return names;
}

bool CourseModel::HasPassed(const QJsonObject& userRecord, const QByteArray& examId) {
    // An unreadable record entry converts to an empty id, which would equal an empty examId; the
    // length check rules that out.
    if (examId.size() != 12) return false;
    for (const QJsonValue& v : userRecord.value("exams").toArray())
        if (ItemId(v.toString()) == examId) return true;
    return false;
}

// True means the record holds the exam afterwards, whether or not it was there before, so repeated
// calls add no duplicates.
bool CourseModel::AddPassedExam(QJsonObject* userRecord, const QByteArray& examId) {
    if (examId.size() != 12) return false;
    if (HasPassed(*userRecord, examId)) return true;
    QJsonArray exams = userRecord->value("exams").toArray();
    exams.append(QString::fromLatin1(examId.toHex()));
    // toArray returned a copy, so the extended array has to be put back into the record.
    userRecord->insert("exams", exams);
    return true;
}

CourseListing CourseModel::List(const QJsonArray& data, const QJsonObject& userRecord,
                                const QString& folder) {
    CourseListing list;
    int number = 0;
    int gate = -1;
    for (const QJsonValue& value : data) {
        const QJsonObject item = value.toObject();
        const QString type = item.value("type").toString();
        // An item whose stat is 0 or absent is left out before numbering, so it leaves no gap in
        // the numbers.
        if (Int(item.value("stat")) == 0) continue;
        const bool media = type == QLatin1String("vid") || type == QLatin1String("aud");
        const QJsonArray cdn = item.value("cdn").toArray();
        if (media && cdn.isEmpty()) continue;
        if (type == QLatin1String("seg")) {
            list.segments.append({item.value("name").toString(), item.value("desc").toString(), item});
            continue;
        }
        const bool page = type == QLatin1String("txt") || type == QLatin1String("dls");
        const bool exam = type == QLatin1String("exm");
        QByteArray id;
        if (media || page || exam) {
            id = ItemId(item);
            if (id.isEmpty()) continue; // every use of the row needs its 12-byte id
        }
        // Segments and items skipped above use no number. A video, an item of unknown type and an
        // exam count 1, 2, 3, and the two rows carry 1 and 3.
        ++number;
        if (!media && !page && !exam) continue; // an unknown type keeps its number but shows no row

        CourseRow row;
        row.number = number;
        row.type = type;
        row.name = item.value("name").toString();
        row.desc = item.value("desc").toString();
        row.nameKey = row.name.toLower();
        row.descKey = row.desc.toLower();
        row.id = id;
        row.gate = gate;
        // The segment most recently started, or -1 for rows ahead of the first one.
        row.segment = list.segments.size() - 1;
        row.object = item;
        row.img = item.value("img").toString();
        if (media) {
            row.kind = CourseRow::Media;
            row.duration = Int(item.value("time")) / 1000;
            row.audio = type == QLatin1String("aud");
            const QJsonArray size = item.value("size").toArray();
            // Reading past the end of a JSON array gives an undefined value, which converts to 0.
            // A single size therefore leaves slot 1 at 0, which ChooseMedia takes as no low
            // version.
            for (int i = 0; i < 2; ++i) {
                row.size[i] = Int(size.at(i));
                row.cdn[i] = Int32(cdn.at(i));
            }
            for (const QJsonValue& v : item.value("items").toArray()) {
                const QJsonObject ch = v.toObject();
                row.chapters.append({ch.value("name").toString(), Int32(ch.value("time"))});
            }
            row.folder = folder;
        } else if (page) {
            row.kind = CourseRow::Page;
            row.duration = Int(item.value("time")) * 60;
            row.text = item.value("text").toString();
        } else {
            row.kind = CourseRow::Exam;
            const QJsonObject settings = item.value("exam").toObject();
            row.exam.time = Int32(settings.value("time"));
            row.exam.mark = Int32(settings.value("mark"));
            row.exam.wait = Int32(settings.value("wait"));
            row.exam.preq = Int(settings.value("preq")) != 0;
            row.exam.online = Int(settings.value("online")) != 0;
            // Widened before multiplying, as a large time would overflow an int.
            row.duration = qint64(row.exam.time) * 60;
            row.questions = item.value("items").toArray();
            row.passed = HasPassed(userRecord, id);
            row.prerequisite = row.exam.preq;
            row.online = row.exam.online;
        }
        list.rows.append(row);
        // Set after the row is appended, so an exam never gates itself; the rows that follow carry
        // its index until another such exam replaces it.
        if (row.kind == CourseRow::Exam && row.prerequisite) gate = list.rows.size() - 1;
    }
    return list;
}

// An item's id comes before those nested in it, and an item without a valid id still has its
// nested items searched.
QVector<QByteArray> CourseModel::ItemIds(const QJsonArray& data) {
    QVector<QByteArray> ids;
    for (const QJsonValue& v : data) {
        const QJsonObject item = v.toObject();
        const QByteArray id = ItemId(item);
        if (!id.isEmpty()) ids.append(id);
        const QJsonValue nested = item.value(QLatin1String("items"));
        if (nested.isArray()) ids += ItemIds(nested.toArray());
    }
    return ids;
}
