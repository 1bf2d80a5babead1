#pragma once
#include <QMetaType>
// The course content model: the two course documents (info object, data
// array), the rules that turn them into numbered rows, item ids and the file
// names built from them. Plain Qt Core; no widgets, no database.
//
// Item ids that are not exactly 24 hexadecimal digits make their item
// unlisted (it takes no number): every file name, progress row, download row
// and report is built from the 12 decoded bytes, never from the text.
// Image names from the server never leave the course's "data" folder: a name
// that holds a path separator, "..", a drive prefix or is absolute is refused.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

struct CourseChapter {
    QString name;
    int time = 0; // seconds from the start
};

struct ExamSettings {
    int time = 0; // minutes, 0 untimed
    int mark = 0; // percent needed to pass, 0 any result passes
    int wait = 0; // minutes before a retake after a failure
    bool preq = false;
    bool online = false;
};

struct CourseSegment {
    QString name;
    QString desc;
    QJsonObject object; // the "seg" item as the server sent it
};

// One listed non-segment item, as the course page keeps it.
struct CourseRow {
    enum Kind { Media = 0, Page = 1, Exam = 2 };

    int number = 0;  // from 1; unlisted items and segments take none
    QString nameKey; // "name" lower-cased, for search
    QString descKey; // "desc" lower-cased, for search
    int kind = Media;
    qint64 duration = 0; // seconds
    QByteArray id;       // 12 bytes
    int gate = -1;       // row index of the latest prerequisite exam listed before, or -1
    int segment = -1;    // segment index, or -1 before the first segment
    QString type;        // "vid", "aud", "txt", "dls", "exm"
    QString name;
    QString desc;
    QJsonObject object; // the item as the server sent it

    // Media rows.
    bool audio = false;
    qint64 size[2] = {0, 0}; // normal, low-complexity (0: none)
    int cdn[2] = {0, 0};     // content-server numbers of the two files
    QString img;             // picture name ("aud" shows it while playing)
    QVector<CourseChapter> chapters;
    QString folder; // the course's storage folder

    // Page rows.
    QString text; // page HTML as sent

    // Exam rows.
    ExamSettings exam;
    QJsonArray questions;
    bool passed = false;
    bool prerequisite = false;
    bool online = false;
};

struct CourseListing {
    QVector<CourseSegment> segments;
    QVector<CourseRow> rows;
};

// Which of the two files of a media row plays or downloads.
struct MediaChoice {
    bool low = false;
    QString fileName; // empty when the row has no valid id
    int cdn = 0;
    qint64 size = 0;
};

class CourseModel {
public:
    // Lenient readers: text that does not parse (or has the wrong top-level
    // type) gives an empty document, never an error.
    static QJsonObject ParseInfo(const QByteArray& text);
    static QJsonArray ParseData(const QByteArray& text);

    // 12 bytes from exactly 24 hexadecimal digits; empty for anything else.
    static QByteArray ItemId(const QString& hex);
    static QByteArray ItemId(const QJsonObject& item);

    // id as 24 lower-case hex digits + ".velo" (or "L.velo"); empty unless id
    // is 12 bytes.
    static QString MediaFileName(const QByteArray& id, bool low);
    static QString MediaPath(const QString& folder, const QByteArray& id, bool low);
    static MediaChoice ChooseMedia(const CourseRow& row, bool vlow);

    // A server-given image name that stays a plain file name in "data".
    static bool IsSafeImageName(const QString& name);
    // folder/data/name, or empty when the name is refused.
    static QString ImagePath(const QString& folder, const QString& name);
    // The picture names of an item array in the order they are fetched: for each
    // element, those of its "items" first (depth first), then its "img", then the
    // entries of its "imgs" at the even places 0, 2, 4... Empty names are left out.
    static QStringList ImageNames(const QJsonArray& items);

    // "h:mm:ss" without a leading "0:" or "0:0"; empty for 0 (or less).
    static QString DurationText(qint64 seconds);
    // Text content of an HTML fragment (tags dropped, entities decoded).
    static QString PlainText(const QString& html);
    // True when the fragment's plain text holds anything but whitespace.
    static bool HasDescription(const QString& html);
    // The fragment with a direction mark put right before its first text
    // character (past leading tags, comments and white space), so that the
    // mark opens the first paragraph instead of an empty line of its own
    // above it. A fragment without text gets it before its first closing tag.
    static QString MarkDescription(const QString& html, const QString& mark);
    // Whether plain text reads right to left: the direction of its first strong
    // letter; fallback for text without one (digits, marks, punctuation).
    static bool RightToLeft(const QString& text, bool fallback);
    // U+200F for text whose first strong letter is right to left, U+200E for
    // one that is left to right, and the interface's mark (ltr) for text
    // without a strong letter.
    static QString DirectionMark(const QString& text, bool ltr);
    // The mark of an HTML fragment: the direction of its plain text's first
    // strong letter, so a left-to-right description keeps its full stop at
    // its end in a right-to-left interface and the other way round.
    static QString DescriptionMark(const QString& html, bool ltr);

    // Image names of a course, depth-first: info "img", then for every item
    // and (recursively) every "items" entry its "img" and its "imgs".
    // Unique, in first-seen order; refused and empty names are left out.
    static QStringList ImageReferences(const QJsonObject& info, const QJsonArray& data);

    // Every valid item id of a data array, nested "items" included, in order:
    // the names of the media files a course may have in its storage folder.
    static QVector<QByteArray> ItemIds(const QJsonArray& data);

    // The user record's passed exams ("exams": hex ids).
    static bool HasPassed(const QJsonObject& userRecord, const QByteArray& examId);
    // Appends the id as lower-case hex unless already there; false if id is not 12 bytes.
    static bool AddPassedExam(QJsonObject* userRecord, const QByteArray& examId);

    // The listing rules: numbering, segments, prerequisite gates, passed flags.
    static CourseListing List(const QJsonArray& data, const QJsonObject& userRecord = {},
                              const QString& folder = {});
};

// Rows travel in queued signals (the decoder's Started).
Q_DECLARE_METATYPE(CourseRow)
