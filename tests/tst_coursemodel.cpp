// The course content model: listing rules, numbering, gates, ids, file names,
// image names and the small text helpers.
#include <QtTest>

#include "model/ContentOverlap.h"
#include "model/CourseLink.h"
#include "model/CourseModel.h"

namespace {

// Both ids have the 24 hex digits that ItemId accepts and differ in the last digit alone, so a
// match on one exam can't pass for a match on the other.
const char* const kId1 = "5ee7a1d0c0ffee0000000011";
const char* const kId2 = "5ee7a1d0c0ffee0000000012";

// Compact description of a listing: one token per row,
// "number:type:segment:gateNumber", gateNumber 0 without a gate; then "|"
// and the segment names.
QString Describe(const CourseListing& list) {
    QStringList parts;
    for (const CourseRow& row : list.rows) {
        // gate is an index into list.rows, negative when the row has no gate. It is turned into
        // the number of that row because numbers start at 1 and can skip, so index 1 prints as 2
        // in the first listing case.
        int gate = row.gate >= 0 ? list.rows[row.gate].number : 0;
        parts << QStringLiteral("%1:%2:%3:%4").arg(row.number).arg(row.type).arg(row.segment).arg(gate);
    }
    QStringList segs;
    for (const CourseSegment& s : list.segments)
        segs << s.name;
    // Without segments the text still ends in a bar and a space, so the expected strings have to
    // keep that trailing space.
    return parts.join(' ') + " | " + segs.join(',');
}

// Items written in a short form: "type[:key=value...]"; every non-segment item
// gets a fresh valid id and stat 1 unless given.
QByteArray Data(const QStringList& items) {
    QJsonArray array;
    int n = 0;
    for (const QString& spec : items) {
        QStringList f = spec.split(':');
        QJsonObject o;
        o["type"] = f[0];
        o["stat"] = 1;
        // The 22-character prefix and a two-digit counter make the 24 digits of a valid id, which
        // holds for up to 99 such items. Segments get no id. A later _id field overwrites this
        // one, but the counter has moved on by then.
        if (f[0] != "seg")
            o["_id"] = QStringLiteral("5ee7a1d0c0ffee00000000%1").arg(++n, 2, 10, QLatin1Char('0'));
        // An empty cdn array hides media, so video and audio start with a filled pair. A bare
        // "cdn=" swaps in the empty array, and "cdn=3,0" gives [3, 0].
        if (f[0] == "vid" || f[0] == "aud") o["cdn"] = QJsonArray{1, 0};
        for (int i = 1; i < f.size(); ++i) {
            // The split is at the first equals sign, so a value may hold further ones, but not a
            // colon, which already ended the field. preq goes into a nested exam object. nostat
            // removes the key altogether, while stat=0 keeps it with the value 0, two inputs that
            // the listing has to treat alike.
            QString key = f[i].section('=', 0, 0), val = f[i].section('=', 1);
            if (key == "cdn")
                o["cdn"] = val.isEmpty()
                               ? QJsonArray()
                               : QJsonArray{val.section(',', 0, 0).toInt(), val.section(',', 1).toInt()};
            else if (key == "preq")
                o["exam"] = QJsonObject{{"preq", val.toInt()}};
            else if (key == "nostat")
                o.remove("stat");
            else if (key == "stat")
                o["stat"] = val.toInt();
            else
                o[key] = val;
        }
        array.append(o);
    }
    // Returning bytes instead of the array sends the listing cases through ParseData as well as
    // List.
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

// Exercises the content model without files or a database. Qt Test runs each private slot, and one
// with a matching _data function once for each row added there. The slots share no fixture, so
// they can run alone or in any order. A listing case travels from short specs through Data,
// ParseData and List, and Describe folds the result into one line that is easy to compare.
class TestCourseModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A resumed answer arrives in chunks of any size: the overlap is compared across
    // them, what follows it is handed on once the whole overlap matched, and one
    // differing byte refutes the answer for good.
    void contentOverlap_data() {
        // A row gives the bytes that must come first, the whole answer, the size of the pieces it
        // is cut into, the final state and the bytes that should be left once the overlap is gone.
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("state"); // after the whole answer
        QTest::addColumn<QByteArray>("written");
        const int proven = int(ContentOverlap::State::Proven), refuted = int(ContentOverlap::State::Refuted),
                  checking = int(ContentOverlap::State::Checking);
        // With no overlap to compare, the first chunk already counts as proven and passes through
        // whole.
        QTest::newRow("nothing to prove")
            << QByteArray() << QByteArray("abc") << 2 << proven << QByteArray("abc");
        QTest::newRow("overlap then the rest, one chunk")
            << QByteArray("wxyz") << QByteArray("wxyzabc") << 100 << proven << QByteArray("abc");
        // The chunks are "wxy", "zab" and "c". The first is swallowed while checking, the second
        // completes the overlap with its "z" and yields "ab", and the third passes unchanged.
        QTest::newRow("overlap split over chunks")
            << QByteArray("wxyz") << QByteArray("wxyzabc") << 3 << proven << QByteArray("abc");
        QTest::newRow("one byte a chunk")
            << QByteArray("wxyz") << QByteArray("wxyzabc") << 1 << proven << QByteArray("abc");
        // "wxy" matches, then the "Q" of "Qab" refutes. The last chunk "c" must be swallowed too,
        // since the state does not recover.
        QTest::newRow("differs in the second chunk")
            << QByteArray("wxyz") << QByteArray("wxyQabc") << 3 << refuted << QByteArray();
        // The answer begins at another place, so its first byte already differs. The expected
        // bytes turning up later do not count, because the comparison is tied to the start of the
        // answer.
        QTest::newRow("the file from its start")
            << QByteArray("wxyz") << QByteArray("abcdwxyz") << 2 << refuted << QByteArray();
        // Two of four bytes match and the answer stops, which neither proves nor refutes it.
        QTest::newRow("ends inside the overlap")
            << QByteArray("wxyz") << QByteArray("wx") << 1 << checking << QByteArray();
    }
    void contentOverlap() {
        QFETCH(QByteArray, expected);
        QFETCH(QByteArray, answer);
        QFETCH(int, chunk);
        QFETCH(int, state);
        QFETCH(QByteArray, written);
        ContentOverlap overlap;
        overlap.Expect(expected);
        QByteArray out;
        for (int i = 0; i < answer.size(); i += chunk) {
            // Take edits the chunk in place, so it gets a copy of its own. After Proven, data
            // holds what lies beyond the overlap; in any other state it has to come back empty, or
            // unproven bytes could reach the output. The last chunk may be shorter than the rest.
            QByteArray data = answer.mid(i, chunk);
            if (overlap.Take(data) == ContentOverlap::State::Proven)
                out += data;
            else
                QVERIFY(data.isEmpty());
        }
        QCOMPARE(int(overlap.state()), state);
        QCOMPARE(out, written);
        // From steps back by span from a given length, so span + 10 gives 10, and it stops at 0
        // instead of going negative.
        QCOMPARE(ContentOverlap::From(0), qint64(0));
        QCOMPARE(ContentOverlap::From(ContentOverlap::span + 10), qint64(10));
    }

    void listing_data();
    void listing();
    void invalidDocumentsListNothing();
    void rowFields();
    void passedExams();
    void durationText_data();
    void durationText();
    void itemId_data();
    void itemId();
    void mediaFiles();
    void imageNames_data();
    void imageNames();
    void hasDescription_data();
    void hasDescription();
    void markDescription_data();
    void markDescription();
    void imageReferences();
    void rightToLeft_data();
    void rightToLeft();
    void courseLinks_data();
    void courseLinks();
};

void TestCourseModel::listing_data() {
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("expected");

    // The exam is number 2 and shows gate 0, since it does not gate itself. The rows after it
    // carry gate 2, and a new segment does not end that.
    QTest::newRow("gate across segments")
        << QStringList{"seg:name=A", "vid", "exm:preq=1", "txt", "seg:name=B", "vid"}
        << "1:vid:0:0 2:exm:0:0 3:txt:0:2 4:vid:1:2 | A,B";
    // The two skipped items leave no hole: the audio after them is number 2. Segment -1 means that
    // no segment has started.
    QTest::newRow("stat 0 and absent take no number")
        << QStringList{"vid", "txt:stat=0", "dls:nostat=1", "aud"} << "1:vid:-1:0 2:aud:-1:0 | ";
    // A segment with stat 0 is neither listed nor entered, so the text after it still belongs to
    // segment 0.
    QTest::newRow("hidden segment keeps items in the one before")
        << QStringList{"seg:name=A", "vid", "seg:name=B:stat=0", "txt"} << "1:vid:0:0 2:txt:0:0 | A";
    // One non-zero entry, as in [3, 0], is enough to list the video. The hidden media take no
    // number, so it becomes number 1.
    QTest::newRow("empty cdn hides media")
        << QStringList{"vid:cdn=", "vid:cdn=3,0", "aud:cdn="} << "1:vid:-1:0 | ";
    // An unknown type gets no row but uses up number 3, so dls is number 4 at row index 2. Code
    // must not derive a number from a row index.
    QTest::newRow("unknown type keeps its number")
        << QStringList{"vid", "txt", "quiz", "dls"} << "1:vid:-1:0 2:txt:-1:0 4:dls:-1:0 | ";
    // Exam 1 gates exams 2 and 3. Exam 2 has preq 0 and leaves the gate as it is. Exam 3 has preq
    // 2, which counts like 1, and takes over as the gate for the video.
    QTest::newRow("later prerequisite replaces the gate")
        << QStringList{"exm:preq=1", "exm:preq=0", "exm:preq=2", "vid"}
        << "1:exm:-1:0 2:exm:-1:1 3:exm:-1:1 4:vid:-1:3 | ";
    QTest::newRow("items before the first segment")
        << QStringList{"txt", "seg:name=S", "aud"} << "1:txt:-1:0 2:aud:0:0 | S";
    // The ids have 23 digits, 25 digits, two letters that are not hex, nothing, and a path padded
    // to 24 characters so that a length check alone would accept it. The last video gets its id
    // from Data and is still number 1.
    QTest::newRow("bad ids are not listed and take no number")
        << QStringList{"vid:_id=5ee7a1d0c0ffee000000001",  "txt:_id=5ee7a1d0c0ffee00000000111",
                       "exm:_id=5ee7a1d0c0ffee00000000zz", "dls:_id=",
                       "aud:_id=../../../etc/passwd00000", "vid"}
        << "1:vid:-1:0 | ";
    // The id rule covers the known types. An unknown type with an empty id still uses up number 1,
    // unlike a known type with a bad id.
    QTest::newRow("unknown type needs no id") << QStringList{"quiz:_id=", "vid"} << "2:vid:-1:0 | ";
}

void TestCourseModel::listing() {
    QFETCH(QStringList, items);
    QFETCH(QString, expected);
    const CourseListing list = CourseModel::List(CourseModel::ParseData(Data(items)));
    QCOMPARE(Describe(list), expected);
}

// The inputs are cut-off JSON, an object where an array belongs, empty text, and an array whose
// elements are not objects. Each must end in an empty listing, and the failing text is printed
// with the check.
void TestCourseModel::invalidDocumentsListNothing() {
    for (const QByteArray& text : {QByteArray("[{\"type\":\"vid\""), QByteArray("{\"a\":1}"), QByteArray(""),
                                   QByteArray("[1, \"x\", null, []]")}) {
        const CourseListing list = CourseModel::List(CourseModel::ParseData(text));
        QVERIFY2(list.rows.isEmpty() && list.segments.isEmpty(), text.constData());
    }
    // ParseInfo has the opposite demand on the top level: it wants an object, and an array or
    // broken text gives an empty one.
    QVERIFY(CourseModel::ParseInfo("[1]").isEmpty());
    QVERIFY(CourseModel::ParseInfo("{nope").isEmpty());
    QCOMPARE(CourseModel::ParseInfo("{\"name\":\"C\"}").value("name").toString(), QString("C"));
}

void TestCourseModel::rowFields() {
    // One item of each kind, with the optional fields filled unevenly. The first id is in upper
    // case to show that ids are compared as decoded bytes.
    const QByteArray data = R"([
      {"_id":"5EE7A1D0C0FFEE0000000011","type":"aud","stat":1,"name":"Intro Talk","desc":"<b>Hi</b>",
       "time":45999,"cdn":[3,4],"size":[1000,200],"img":"cover.png",
       "items":[{"name":"Part 1","time":0},{"name":"Part 2","time":30}]},
      {"_id":"5ee7a1d0c0ffee0000000012","type":"txt","stat":2,"time":12,"text":"<p>x</p>"},
      {"_id":"5ee7a1d0c0ffee0000000013","type":"exm","stat":1,
       "exam":{"time":90,"mark":60,"wait":5,"preq":1,"online":1},"items":[{"_id":"5ee7a1d0c0ffee0000000099"}]}
    ])";
    // The empty second argument is the record of passed exams, and the third is the course folder,
    // which ends up in the row.
    const CourseListing list = CourseModel::List(CourseModel::ParseData(data), {}, "/courses/c1");
    // The page has stat 2 and is listed like the items with stat 1.
    QCOMPARE(list.rows.size(), 3);
    const CourseRow& media = list.rows[0];
    QCOMPARE(media.kind, int(CourseRow::Media));
    QVERIFY(media.audio);
    QCOMPARE(media.id, QByteArray::fromHex("5ee7a1d0c0ffee0000000011"));
    // The keys are the lower-cased name and description; tags stay in the description key.
    QCOMPARE(media.nameKey, QString("intro talk"));
    QCOMPARE(media.descKey, QString("<b>hi</b>"));
    // Media time is in milliseconds and is cut, not rounded: 45999 gives 45 seconds.
    QCOMPARE(media.duration, qint64(45));
    QCOMPARE(CourseModel::DurationText(media.duration), QString("0:45"));
    QCOMPARE(media.size[0], qint64(1000));
    QCOMPARE(media.size[1], qint64(200));
    QCOMPARE(media.cdn[1], 4);
    QCOMPARE(media.chapters.size(), 2);
    // Chapter times are kept as they are, without the division that the media time goes through.
    QCOMPARE(media.chapters[1].time, 30);
    QCOMPARE(media.img, QString("cover.png"));
    QCOMPARE(media.folder, QString("/courses/c1"));
    const CourseRow& page = list.rows[1];
    QCOMPARE(page.kind, int(CourseRow::Page));
    // Page time is in minutes, so 12 becomes 720 seconds and prints as 12:00.
    QCOMPARE(CourseModel::DurationText(page.duration), QString("12:00"));
    QCOMPARE(page.text, QString("<p>x</p>"));
    const CourseRow& exam = list.rows[2];
    QCOMPARE(exam.kind, int(CourseRow::Exam));
    // Exam time is in minutes as well, but is read from the nested exam object.
    QCOMPARE(exam.duration, qint64(90 * 60));
    QCOMPARE(exam.exam.mark, 60);
    QCOMPARE(exam.exam.wait, 5);
    // prerequisite comes from preq and online from its own flag. passed stays false because the
    // record given to List was empty.
    QVERIFY(exam.prerequisite && exam.online && !exam.passed);
    QCOMPARE(exam.questions.size(), 1);
}

void TestCourseModel::passedExams() {
    // The first exam is a prerequisite and the second is not, so the video at index 2 has row 0 as
    // its gate.
    const QByteArray data = Data({"exm:_id=" + QString(kId1) + ":preq=1", "exm:_id=" + QString(kId2), "vid"});
    // Upper-case text in the record and junk entries: matched on the decoded bytes.
    QJsonObject record{{"exams", QJsonArray{QString(kId1).toUpper(), "xyz", 5}}};
    CourseListing list = CourseModel::List(CourseModel::ParseData(data), record);
    QVERIFY(list.rows[0].passed);
    QVERIFY(!list.rows[1].passed);
    QCOMPARE(list.rows[2].gate, 0); // recorded whether or not the exam is passed

    // The call returns true both when it adds the id and when the id is there already, so the
    // result says that the exam is recorded, not that the record changed.
    QVERIFY(CourseModel::AddPassedExam(&record, CourseModel::ItemId(QString(kId2))));
    QVERIFY(CourseModel::AddPassedExam(&record, CourseModel::ItemId(QString(kId2)))); // no duplicate
    // Three entries were there before, junk included, and one was added. The junk is left in place
    // rather than tidied away.
    QCOMPARE(record.value("exams").toArray().size(), 4);
    QCOMPARE(record.value("exams").toArray().last().toString(), QString(kId2));
    // Five bytes can't be an item id, which has 12, so the call refuses.
    QVERIFY(!CourseModel::AddPassedExam(&record, QByteArray("short")));
    // passed is worked out when List runs, so a changed record shows up after listing again.
    list = CourseModel::List(CourseModel::ParseData(data), record);
    QVERIFY(list.rows[1].passed);
}

void TestCourseModel::durationText_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    // Zero and negative durations give empty text instead of "0:00".
    QTest::newRow("0") << qint64(0) << "";
    QTest::newRow("negative") << qint64(-5) << "";
    QTest::newRow("45") << qint64(45) << "0:45";
    QTest::newRow("330") << qint64(330) << "5:30";
    QTest::newRow("930") << qint64(930) << "15:30";
    QTest::newRow("3600") << qint64(3600) << "1:00:00";
    // 3930 seconds are one hour, 5 minutes and 30 seconds. Minutes get a leading zero once hours
    // are shown, while 330 seconds print as 5:30.
    QTest::newRow("3930") << qint64(3930) << "1:05:30";
    // Hours run on past 24; there is no unit for days.
    QTest::newRow("30 h") << qint64(30 * 3600 + 1) << "30:00:01";
}

void TestCourseModel::durationText() {
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(CourseModel::DurationText(seconds), text);
}

void TestCourseModel::itemId_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("lower") << "00ff10203040506070809aab" << QByteArray::fromHex("00ff10203040506070809aab");
    QTest::newRow("upper") << "00FF10203040506070809AAB" << QByteArray::fromHex("00ff10203040506070809aab");
    // QByteArray::fromHex also takes an odd number of digits and would make 12 bytes of these 23,
    // so the text length has to be checked before decoding.
    QTest::newRow("23 digits") << "00ff10203040506070809aa" << QByteArray();
    QTest::newRow("25 digits") << "00ff10203040506070809aabc" << QByteArray();
    QTest::newRow("non-hex") << "00ff10203040506070809aag" << QByteArray();
    // The text is 24 characters long, but fromHex skips what is not a hex digit, so neither the
    // length nor the decoded size shows the space. The characters themselves must be checked.
    QTest::newRow("space") << "00ff1020304050607080 9ab" << QByteArray();
    QTest::newRow("path") << "../../../../../../etc/pwd" << QByteArray();
    QTest::newRow("empty") << "" << QByteArray();
}

void TestCourseModel::itemId() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(CourseModel::ItemId(text), bytes);
    // The overload for an object reads its _id and follows the same rules as the one for text.
    QCOMPARE(CourseModel::ItemId(QJsonObject{{"_id", text}}), bytes);
}

void TestCourseModel::mediaFiles() {
    // The name is built from the decoded bytes, so an upper-case id gives the same lower-case file
    // name as a lower-case one.
    const QByteArray id = CourseModel::ItemId(QString("5EE7A1D0C0FFEE00000000AB"));
    QCOMPARE(CourseModel::MediaFileName(id, false), QString("5ee7a1d0c0ffee00000000ab.velo"));
    QCOMPARE(CourseModel::MediaFileName(id, true), QString("5ee7a1d0c0ffee00000000abL.velo"));
    QCOMPARE(CourseModel::MediaPath("/c/store", id, true),
             QString("/c/store/5ee7a1d0c0ffee00000000abL.velo"));
    // Bytes that do not have the length of an id give no name, and without a name there is no path
    // either, so a caller has to test for empty before using it.
    QVERIFY(CourseModel::MediaFileName(QByteArray("../x"), false).isEmpty());
    QVERIFY(CourseModel::MediaPath("/c/store", QByteArray(), false).isEmpty());

    // In size and cdn, index 0 stands for the normal file and index 1 for the low one.
    CourseRow row;
    row.id = id;
    row.size[0] = 5000;
    row.size[1] = 900;
    row.cdn[0] = 3;
    row.cdn[1] = 6;
    MediaChoice c = CourseModel::ChooseMedia(row, true);
    QVERIFY(c.low);
    QCOMPARE(c.fileName, QString("5ee7a1d0c0ffee00000000abL.velo"));
    QCOMPARE(c.cdn, 6);
    QCOMPARE(c.size, qint64(900));
    c = CourseModel::ChooseMedia(row, false);
    QVERIFY(!c.low);
    QCOMPARE(c.cdn, 3);
    // A size of 0 means the low file does not exist. The choice then falls back to the normal file
    // as a whole, name and size together, although cdn[1] is still set.
    row.size[1] = 0; // no low-complexity file
    c = CourseModel::ChooseMedia(row, true);
    QVERIFY(!c.low);
    QCOMPARE(c.fileName, QString("5ee7a1d0c0ffee00000000ab.velo"));
    QCOMPARE(c.size, qint64(5000));
}

void TestCourseModel::imageNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << "pic 1.png" << true;
    QTest::newRow("unicode") << "تصویر.jpg" << true;
    // A leading dot is fine; what counts is the name "." itself or two dots in a row anywhere,
    // even in "a..b.png".
    QTest::newRow("dot start") << ".hidden.png" << true;
    QTest::newRow("parent") << "../x.png" << false;
    QTest::newRow("dotdot inside") << "a..b.png" << false;
    QTest::newRow("dotdot") << ".." << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("slash") << "sub/x.png" << false;
    // Backslashes and drive letters are refused on each platform, so a name gets the same verdict
    // wherever the course is opened.
    QTest::newRow("backslash") << "sub\\x.png" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("drive") << "C:x.png" << false;
    QTest::newRow("drive absolute") << "C:\\x.png" << false;
    QTest::newRow("control") << QString("a\nb.png") << false;
    QTest::newRow("empty") << "" << false;
}

void TestCourseModel::imageNames() {
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(CourseModel::IsSafeImageName(name), safe);
    // ImagePath applies the same check itself and returns an empty path for a refused name.
    // Accepted names land in the data folder below the course folder.
    const QString path = CourseModel::ImagePath("/c/store", name);
    if (safe)
        QCOMPARE(path, QString("/c/store/data/") + name);
    else
        QVERIFY(path.isEmpty());
}

void TestCourseModel::hasDescription_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("shown");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("paragraph with a space") << "<p> </p>" << false;
    // An image without text does not count as a description.
    QTest::newRow("image only") << "<p><img src=\"/img/a.png\"></p>" << false;
    QTest::newRow("nbsp") << "<p>&nbsp;\t<br/>\n</p>" << false;
    // Numeric entities are decoded, decimal and hex, before the test for blanks; 160 is the
    // no-break space.
    QTest::newRow("numeric space") << "&#32;&#x20;&#160;" << false;
    QTest::newRow("raw nbsp") << QString("<p>%1</p>").arg(QChar(0xa0)) << false;
    QTest::newRow("comment") << "<!-- note -->" << false;
    QTest::newRow("style") << "<style>p { color: red }</style>" << false;
    QTest::newRow("text") << "<p>Hello</p>" << true;
    QTest::newRow("entity") << "<p>&copy;</p>" << true;
    QTest::newRow("amp") << "&amp;" << true;
    // A "<" followed by a space does not open a tag, so the rest must not be swallowed as markup.
    QTest::newRow("lone lt") << "a < b" << true;
    QTest::newRow("farsi") << "<div>سلام</div>" << true;
}

void TestCourseModel::hasDescription() {
    QFETCH(QString, html);
    QFETCH(bool, shown);
    QCOMPARE(CourseModel::HasDescription(html), shown);
}

// The direction mark goes before the first text, inside the first paragraph:
// a mark ahead of a block would make an empty line of its own above it.
void TestCourseModel::markDescription_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("marked");
    // Even empty text gets the mark.
    QTest::newRow("empty") << ""
                           << "|";
    QTest::newRow("plain text") << "Hello"
                                << "|Hello";
    QTest::newRow("paragraph") << "<p>Hello</p>"
                               << "<p>|Hello</p>";
    // Blanks between tags are passed over, so the mark lands inside the innermost tag, right
    // before the first letter.
    QTest::newRow("space and nested") << " \n<p dir=\"rtl\">\n <b>سلام</b></p>"
                                      << " \n<p dir=\"rtl\">\n <b>|سلام</b></p>";
    // The ">" inside the quoted title does not end the tag.
    QTest::newRow("quoted >") << "<p title='a>b'>x</p>"
                              << "<p title='a>b'>|x</p>";
    QTest::newRow("comment") << "<!-- <p>no</p> --><div>y</div>"
                             << "<!-- <p>no</p> --><div>|y</div>";
    QTest::newRow("style") << "<style>p { color: red }</style><p>z</p>"
                           << "<style>p { color: red }</style><p>|z</p>";
    // The tag name is matched without regard to case. With no text after the style block, the mark
    // goes to the end.
    QTest::newRow("style only") << "<STYLE>p {}</STYLE>"
                                << "<STYLE>p {}</STYLE>|";
    QTest::newRow("entity") << "<p>&amp; more</p>"
                            << "<p>|&amp; more</p>";
    QTest::newRow("lone lt") << "< b"
                             << "|< b";
    // With no text at all the mark goes before the closing tag, which keeps it inside the
    // paragraph.
    QTest::newRow("image only") << "<p><img src=\"a.png\"></p>"
                                << "<p><img src=\"a.png\">|</p>";
    QTest::newRow("unclosed tag") << "<p class=\"x"
                                  << "<p class=\"x|";
}

void TestCourseModel::markDescription() {
    QFETCH(QString, html);
    QFETCH(QString, marked);
    // A visible bar takes the place of the invisible direction mark, so a failed comparison shows
    // where it went.
    QCOMPARE(CourseModel::MarkDescription(html, "|"), marked);
}

void TestCourseModel::imageReferences() {
    const QJsonObject info{{"img", "course.png"}};
    const QJsonArray data = CourseModel::ParseData(R"([
      {"type":"seg","img":"seg.png"},
      {"type":"txt","imgs":["t1.png","t2.png"],"img":"txt.png"},
      {"type":"exm","items":[{"img":"q1.png","items":[{"img":"deep.png"}]},{"img":"q2.png"}]},
      {"type":"vid","img":"course.png","imgs":["../escape.png","/abs.png","sub/x.png",""]},
      {"type":"aud","stat":0,"img":"hidden-item.png"}
    ])");
    // The order is the info image, then item by item its img, its imgs and its nested questions,
    // depth first. The second "course.png" is dropped as a duplicate and the four unsafe names are
    // left out, while images of segments and of the item with stat 0 are kept.
    const QStringList expected{"course.png", "seg.png",  "txt.png", "t1.png",         "t2.png",
                               "q1.png",     "deep.png", "q2.png",  "hidden-item.png"};
    QCOMPARE(CourseModel::ImageReferences(info, data), expected);
}

// The first strong letter decides, letters outside the basic plane included.
void TestCourseModel::rightToLeft_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<bool>("expected");
    // Where a letter decides, the fallback is the opposite of the expected result, so a row can't
    // pass by returning the fallback.
    QTest::newRow("English") << QStringLiteral("Start here.") << true << false;
    QTest::newRow("Persian") << QStringLiteral("شروع") << false << true;
    // Digits and punctuation have no strong direction and are passed over.
    QTest::newRow("digits, then Persian") << QStringLiteral("12. شروع") << false << true;
    QTest::newRow("no letter: the fallback") << QStringLiteral("1 < 2") << true << true;
    QTest::newRow("empty: the fallback") << QString() << false << false;
    // U+1E900 ADLAM CAPITAL LETTER ALIF, right to left.
    QTest::newRow("right-to-left letter outside the basic plane")
        << QString::fromUcs4(U"\U0001E900 abc") << false << true;
    // U+1D400 MATHEMATICAL BOLD CAPITAL A, left to right.
    QTest::newRow("left-to-right letter outside the basic plane")
        << QString::fromUcs4(U"\U0001D400 شروع") << true << false;
}

void TestCourseModel::rightToLeft() {
    QFETCH(QString, text);
    QFETCH(bool, fallback);
    QFETCH(bool, expected);
    QCOMPARE(CourseModel::RightToLeft(text, fallback), expected);
}


// The links a course document may open: web pages and a plain mail address.
void TestCourseModel::courseLinks_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << "https://x.example/a?b=c#d" << true;
    // QUrl lower-cases the scheme while parsing, so upper case makes no difference.
    QTest::newRow("http, upper-case scheme") << "HTTP://x.example/" << true;
    QTest::newRow("mailto") << "mailto:someone@x.example" << true;
    QTest::newRow("mailto with a subject") << "mailto:someone@x.example?subject=hi" << false;
    QTest::newRow("mailto with an attachment") << "mailto:a@x.example?attach=/etc/passwd" << false;
    // Encoded as %3F, the question mark is part of the address and not the start of a query, so
    // looking for a query alone would let this one through.
    QTest::newRow("mailto, encoded question mark") << "mailto:a@x.example%3Fattach=/etc/passwd" << false;
    QTest::newRow("mailto without an address") << "mailto:" << false;
    // The scheme alone is not enough: a web link needs a host too, and here the text after the
    // colon is just a path.
    QTest::newRow("https without a host") << "https:/etc/passwd" << false;
    QTest::newRow("local file") << "file:///etc/hostname" << false;
    QTest::newRow("path") << "/etc/hostname" << false;
    QTest::newRow("smb") << "smb://host/share" << false;
    QTest::newRow("sftp") << "sftp://host/x" << false;
    QTest::newRow("custom handler") << "x-handler:run" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
    QTest::newRow("fragment") << "#part" << false;
}

void TestCourseModel::courseLinks() {
    QFETCH(QString, url);
    QFETCH(bool, opens);
    // Tolerant parsing lets QUrl repair sloppy input first, so the verdict is about the repaired
    // address.
    QCOMPARE(CourseLink::MayOpen(QUrl(url, QUrl::TolerantMode)), opens);
}

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc file
// has to be included because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestCourseModel)
#include "tst_coursemodel.moc"
