// The text overlay: the line-break rule, the paragraphs that pictures get,
// the picture widths as the overlay narrows and widens, pictures refused
// outside the course's data folder, and links handed to the platform layer.
// What a course document may load: the confined document's pictures, the
// page's own picture sources, and hostile pages and descriptions that read
// nothing from the disk.
#include "BytesRead.h"
#include "TestMain.h"
#include "course/ConfinedDocument.h"
#include "widgets/PictureFile.h"
#include "course/DescriptionLabel.h"
#include "course/TextOverlay.h"
#include "course/TextRow.h"
#include "platform/Platform.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QtTest>

namespace {

// Stands in for the real platform layer: it keeps the addresses it is asked to open and does
// nothing for the rest. initTestCase installs it for the whole run, so what one case opens stays
// in the list until a case clears it.
class FakePlatform : public Platform {
public:
    QList<QUrl> opened;
    QString DataFolder() override { return {}; }
    void KeepAwake(bool) override {}
    void MediaState(const QString&, bool) override {}
    void Topmost(QWidget*, bool) override {}
    // The comma operator first adds the address and then yields true, so the caller sees a
    // successful opening.
    bool Open(const QUrl& url) override { return opened << url, true; }
    bool Restart() override { return false; }
};

struct Block {
    QString text; // the block's text, pictures as U+FFFC
    bool centred;
    // 0 when the block's format sets no line height.
    double lineHeight;
};

// Copies what the checks need from each block in document order, so an index in the result is also
// the block's number in the document.
QVector<Block> Blocks(const QTextDocument* doc) {
    QVector<Block> out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        out.append({b.text(), f.alignment() == Qt::AlignCenter, f.lineHeight()});
    }
    return out;
}

// charFormat describes the character before the cursor's position. For a picture at 5 the anchor
// stays at 5 and the cursor moves to 6, so the format read is that of character 5, the picture
// itself. Read at 5, it could be the neighbour's.
QTextImageFormat ImageAt(TextOverlay* text, int position) {
    QTextCursor c(text->document());
    c.setPosition(position);
    c.setPosition(position + 1, QTextCursor::KeepAnchor);
    return c.charFormat().toImageFormat();
}

} // namespace

// The cases share one temporary folder, filled once by initTestCase. Its "data" subfolder plays
// the course's data folder with the pictures that may be shown; beside it lie a picture and a
// large file that must stay unread. Links inside "data" point at both.
class TestText : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Full path of the data folder. It is set in initTestCase, so Img and the _data slots can be
    // used only after that.
    QString m_data;
    QString m_bait; // a large file beside the data folder that nothing may read
    FakePlatform m_platform;
    // Large enough that a single reading of the file stands out from the small reads of ordinary
    // drawing.
    static constexpr qint64 kBait = 32 * 1024 * 1024;

    // Gives a picture tag with a full path; the confined document does not look up relative names
    // in the data folder.
    QString Img(const QString& name) { return QStringLiteral("<img src=\"%1/%2\">").arg(m_data, name); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path()).mkpath("data");
        m_data = m_dir.filePath("data");
        // The two widths matter to pictureWidths: 200 fits a usual overlay, 1600 has to be scaled
        // down.
        for (auto [name, w, h] : {std::tuple{"small.png", 200, 100}, std::tuple{"wide.png", 1600, 300}}) {
            QImage picture(w, h, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            QVERIFY(picture.save(m_data + "/" + name));
        }
        QImage outside(300, 300, QImage::Format_RGB32);
        outside.fill(Qt::red);
        QVERIFY(outside.save(m_dir.filePath("outside.png")));
        // The path of this link lies in the data folder but its target does not, so comparing path
        // texts alone would let it through.
        QVERIFY(QFile::link(m_dir.filePath("outside.png"), m_data + "/out.png"));
        // One pixel more than the limit and only one row high, so the picture is refused for its
        // width while its file stays small.
        QImage tooWide(PictureFile::maxSide + 1, 1, QImage::Format_RGB32);
        tooWide.fill(Qt::red);
        QVERIFY(tooWide.save(m_data + "/wide-line.png"));
        m_bait = m_dir.filePath("bait.css");
        QFile bait(m_bait);
        QVERIFY(bait.open(QIODevice::WriteOnly));
        // Sets the length without writing 32 MB; a reader would still get that many bytes.
        QVERIFY(bait.resize(kBait));
        bait.close();
        // Named like a picture and placed in the data folder, so only following the link shows
        // that it leads outside.
        QVERIFY(QFile::link(m_bait, m_data + "/bait.png"));
        // The platform is a member of the test object and outlives the cases; cleanupTestCase
        // takes the pointer back before the object goes.
        Platform::setInstance(&m_platform);
        // Fonts and the rest of a first layout are read now, not while a case
        // counts the bytes read.
        Render("<p>warm <b>up</b> <a href='https://x.example/'>link</a></p>" + Img("small.png"));
    }

    // Lays a description and a text page out from html and paints them.
    void Render(const QString& html) {
        DescriptionLabel label;
        // The folder comes before the html, since without one the document refuses every picture.
        label.SetFolder(m_data);
        label.setOpenExternalLinks(true);
        label.SetHtml(html);
        label.Realize();
        // The full height for a width of 300, so the whole description is laid out and painted and
        // not just its first lines.
        label.resize(300, label.heightForWidth(300));
        // grab paints into a pixmap, which makes the widget load what it needs without a window on
        // the screen.
        label.grab();
        // The same html goes through the text page too, so one call covers both places where a
        // course's text is shown.
        TextOverlay text;
        text.SetFolder(m_data);
        text.resize(500, 400);
        text.Show("page", html);
        text.grab();
    }
    void cleanupTestCase() { Platform::setInstance(nullptr); }

    void dropBreaks_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        // A break is dropped when only white space stands between it and a following img or pre;
        // that white space goes with it.
        QTest::newRow("br, blanks, img") << "a<br>  \n <img src=x>"
                                         << "a<img src=x>";
        QTest::newRow("br/ then pre") << "a<br/><pre>x</pre>"
                                      << "a<pre>x</pre>";
        QTest::newRow("br before p stays") << "a<br><p>b</p>"
                                           << "a<br><p>b</p>";
        // The letter between the break and the picture is enough to keep the break.
        QTest::newRow("br before text stays") << "a<br>b<img src=x>"
                                              << "a<br>b<img src=x>";
        // Every break of the text is tested, not just the first: both go here, the second together
        // with the blank after it.
        QTest::newRow("two") << "<br><img a><br> <pre>"
                             << "<img a><pre>";
    }
    void dropBreaks() {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(TextOverlay::DropBreaks(html), expected);
    }

    void paragraphs() {
        TextOverlay text;
        text.SetFolder(m_data);
        text.resize(600, 400);
        // The first paragraph has a picture between two texts, the second has two pictures side by
        // side, so both splitting and keeping together are covered.
        text.Show("notes", "<p>before " + Img("small.png") + " after</p><p>x" + Img("small.png") +
                               Img("wide.png") + "y</p>");
        QVERIFY(text.isVisible());
        const QVector<Block> blocks = Blocks(text.document());
        // QTextDocument keeps each picture as this one character in its text, so a block that
        // holds only pictures consists of nothing else.
        const QString pic(QChar::ObjectReplacementCharacter);
        QStringList texts;
        for (const Block& b : blocks)
            texts << b.text;
        // Heading; text, picture, text; x, two pictures together, y.
        QCOMPARE(texts, QStringList({"notes", "before ", pic, " after", "x", pic + pic, "y"}));
        // Three pictures but only two picture blocks, as the neighbours in the second paragraph
        // share one.
        QCOMPARE(text.images().size(), 3);
        // Blocks 2 and 5 hold the pictures: centred, with 5 above and 10 below, and without the
        // text's line height, which would otherwise add space in proportion to the picture.
        for (int i : {2, 5}) {
            QVERIFY(blocks[i].centred);
            QCOMPARE(text.document()->findBlockByNumber(i).blockFormat().topMargin(), 5.0);
            QCOMPARE(text.document()->findBlockByNumber(i).blockFormat().bottomMargin(), 10.0);
            QCOMPARE(blocks[i].lineHeight, 0.0);
        }
        // The text cut off before and after a picture keeps the text format and must not take over
        // the centring.
        for (int i : {1, 3, 4, 6}) {
            QVERIFY(!blocks[i].centred);
            QCOMPARE(blocks[i].lineHeight, 125.0);
        }
        QCOMPARE(text.document()->findBlockByNumber(0).blockFormat().lineHeight(), 125.0);
        QCOMPARE(text.document()->documentMargin(), 20.0);
    }

    // With no html the page is its heading alone: one block, with no empty paragraph after it.
    // Neither a folder nor a size is needed for that.
    void emptyPage() {
        TextOverlay text;
        text.Show("empty", QString());
        QCOMPARE(text.document()->blockCount(), 1);
        QCOMPARE(text.document()->toPlainText(), QStringLiteral("empty"));
        QVERIFY(text.images().isEmpty());
    }

    void pictureWidths() {
        TextOverlay text;
        text.SetFolder(m_data);
        text.resize(700, 400);
        text.Show("w", Img("small.png") + "<p>t</p>" + Img("wide.png"));
        QCOMPARE(text.images().size(), 2);
        // images() gives positions in the document's text. Resizing changes the picture formats
        // but not the text, so the two positions hold for the whole case.
        const int small = text.images()[0];
        const int wide = text.images()[1];
        QCOMPARE(ImageAt(&text, small).width(), 200.0);
        // The limit is the overlay's width less 42: 700 - 42 = 658. The small picture, 200 wide,
        // is under it and keeps its size.
        QCOMPARE(ImageAt(&text, wide).width(), 700.0 - 42);
        QCOMPARE(ImageAt(&text, wide).quality(), 100);
        // The picture's own width is kept beside the shown one. The shown width is overwritten at
        // each resize, so this is what lets the picture grow back later.
        QCOMPARE(ImageAt(&text, wide).intProperty(QTextFormat::UserProperty), 1600);
        text.resize(150, 400);
        // 150 - 42 = 108 is less than both pictures, so both shrink to it.
        QCOMPARE(ImageAt(&text, small).width(), 150.0 - 42);
        QCOMPARE(ImageAt(&text, wide).width(), 150.0 - 42);
        // Now the limit is 1958, more than either picture. Each returns to its own width and is
        // not stretched beyond it.
        text.resize(2000, 400);
        QCOMPARE(ImageAt(&text, small).width(), 200.0);
        QCOMPARE(ImageAt(&text, wide).width(), 1600.0);
    }

    void picturesStayInData() {
        TextOverlay text;
        text.SetFolder(m_data);
        text.resize(700, 400);
        // The first address starts in the data folder and leaves it through "..", the second names
        // the outside file directly.
        text.Show("x", QStringLiteral("<img src=\"%1/../outside.png\"><img src=\"%2\">")
                           .arg(m_data, m_dir.filePath("outside.png")));
        // A refused picture keeps its place in the text and is still listed.
        QCOMPARE(text.images().size(), 2);
        // One transparent pixel stands in for each.
        for (int pos : text.images())
            QCOMPARE(ImageAt(&text, pos).intProperty(QTextFormat::UserProperty), 1);
        // Asks the document itself under the outside name. The real picture is 300 x 300, so a
        // size of 1 x 1 shows that it was not loaded.
        const QImage shown = text.document()
                                 ->resource(QTextDocument::ImageResource, QUrl(m_dir.filePath("outside.png")))
                                 .value<QImage>();
        QCOMPARE(shown.size(), QSize(1, 1));
    }

    void links() {
        TextOverlay text;
        text.Show("l", "<a href=\"https://example.test/a.pdf\">a</a> <a href=\"file:///etc/passwd\">b</a>");
        // The fake platform is shared by all cases, so earlier addresses are removed before
        // counting.
        m_platform.opened.clear();
        // The signal is sent by hand, which tests the handler without having to hit the link's
        // place on the page.
        Q_EMIT text.anchorClicked(QUrl("https://example.test/a.pdf"));
        Q_EMIT text.anchorClicked(QUrl("file:///etc/passwd"));
        // The web address arrives and the file address does not: the overlay itself drops it, as
        // the fake accepts whatever it is given.
        QCOMPARE(m_platform.opened, QList<QUrl>{QUrl("https://example.test/a.pdf")});
        QCOMPARE(text.contextMenuPolicy(), Qt::ActionsContextMenu);
        // Under this policy the menu is made from the widget's actions, so an empty list means
        // that no menu appears.
        QVERIFY(text.actions().isEmpty());
        QCOMPARE(text.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // Preformatted text wraps like any other. With the horizontal bar off, long lines could
        // not be scrolled into view.
        QCOMPARE(text.document()->defaultStyleSheet(), QStringLiteral("pre {white-space: normal}"));
    }

    // What the document of a description or a text page gives for a name:
    // the course's pictures, and one transparent pixel for anything else.
    void confinedPictures_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        const QString data = m_dir.filePath("data");
        // 200 x 100 is the real size of small.png, while 1 x 1 marks a refusal; the sizes alone
        // tell the two apart.
        QTest::newRow("in the data folder") << data + "/small.png" << QSize(200, 100);
        QTest::newRow("file: address in it") << "file://" + data + "/small.png" << QSize(200, 100);
        QTest::newRow("beside it") << m_dir.filePath("outside.png") << QSize(1, 1);
        QTest::newRow("out through ..") << data + "/../outside.png" << QSize(1, 1);
        QTest::newRow("link out of it") << data + "/out.png" << QSize(1, 1);
        QTest::newRow("device") << "/dev/zero" << QSize(1, 1);
        QTest::newRow("device, file: address") << "file:///dev/zero" << QSize(1, 1);
        // The file exists in the data folder, but a bare name is not completed with that folder.
        QTest::newRow("relative") << "small.png" << QSize(1, 1);
        QTest::newRow("remote") << "https://x.example/small.png" << QSize(1, 1);
        QTest::newRow("data: address") << "data:image/png;base64,iVBORw0KGgo=" << QSize(1, 1);
        QTest::newRow("wider than a picture may be") << data + "/wide-line.png" << QSize(1, 1);
    }
    void confinedPictures() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        ConfinedDocument doc;
        // Before a folder is set, every name is refused, even that of a picture that will be
        // allowed.
        QCOMPARE(doc.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>().size(), QSize(1, 1));
        doc.SetFolder(m_data);
        // The same name on the same document, now with a folder. For allowed pictures the earlier
        // refusal must not have been remembered, or the size would still be 1 x 1.
        QCOMPARE(doc.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>().size(), size);
        // Style sheets are refused whatever the address, even when it lies in the data folder.
        QVERIFY(!doc.resource(QTextDocument::StyleSheetResource, QUrl(name)).isValid());
    }

    // A page's style sheets (<link>, @import) reach the document's loader,
    // which gives nothing: Qt's own would read the file.
    void styleSheetsAsked() {
        // Passes each request on to the confined loader and only notes what was asked and whether
        // the answer held anything, so the behaviour under test stays unchanged.
        struct Asking : ConfinedDocument {
            QList<QUrl> sheets; // asked for
            int given = 0;      // answered with something
            QVariant loadResource(int type, const QUrl& name) override {
                const QVariant v = ConfinedDocument::loadResource(type, name);
                if (type == QTextDocument::StyleSheetResource) sheets << name;
                given += v.isValid() ? 1 : 0;
                return v;
            }
        } doc;
        // Two pages on one document, the first naming the sheet by @import and the second by link.
        // Each asks once, so the list below holds the same address twice.
        doc.setHtml("<style>@import url(\"" + m_bait + "\");</style><p>x</p>");
        doc.setHtml("<html><head><link rel='stylesheet' type='text/css' href='" + m_bait + "'></head>x</html>");
        QCOMPARE(doc.sheets, (QList<QUrl>{QUrl(m_bait), QUrl(m_bait)}));
        QCOMPARE(doc.given, 0);
    }

    // Pages, segment and item descriptions that name local files: nothing of
    // them is read (the bait is 32 MB, a device endless), nothing shows.
    void hostileDocuments_data() {
        QTest::addColumn<QString>("html"); // %1: the bait file, %2: the data folder
        QTest::newRow("img, path") << "<p>a<img src=\"%1\">b</p>";
        QTest::newRow("img, file: address") << "<img src=\"file://%1\">";
        // The device never ends, so a loader that opened it would not come back with a finished
        // picture.
        QTest::newRow("img, device") << "<img src=\"/dev/zero\">";
        QTest::newRow("img, link out of data") << "<img src=\"%2/bait.png\">";
        QTest::newRow("link") << "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"%1\"></head>"
                                 "<body>x</body></html>";
        QTest::newRow("link, device") << "<html><head><link rel=\"stylesheet\" type=\"text/css\" "
                                         "href=\"/dev/zero\"></head><body>x</body></html>";
        QTest::newRow("@import") << "<style>@import url(\"%1\");</style><p>x</p>";
        QTest::newRow("@import, file: address") << "<style>@import \"file://%1\";</style><p>x</p>";
        QTest::newRow("table background") << "<table background=\"%1\"><tr><td>x</td></tr></table>";
        QTest::newRow("background-image") << "<p style=\"background-image: url(%1)\">x</p>";
    }
    void hostileDocuments() {
        QFETCH(QString, html);
        const qint64 before = BytesRead();
        // A negative count would make the difference below meaningless, so the case stops here.
        QVERIFY(before >= 0);
        // replace is used because a row may hold either marker or neither; a marker that is absent
        // changes nothing.
        Render(html.replace("%1", m_bait).replace("%2", m_data));
        const qint64 read = BytesRead() - before;
        // The limit is 32 MB / 8 = 4 MB. That leaves room for unrelated reads while drawing, and
        // reading the bait once would exceed it eightfold.
        QVERIFY2(read < kBait / 8, qPrintable(QStringLiteral("%1 bytes read").arg(read)));
    }

    // Only a picture's own source moves into the data folder.
    void localPictures_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected"); // %1: the data folder
        QTest::newRow("img src") << "<img src=\"/img/a.png\">"
                                 << "<img src=\"%1/a.png\">";
        // Letter case, blanks around the equals sign and the kind of quotes are matched loosely
        // but written back unchanged; only the address differs.
        QTest::newRow("single quotes, other attributes first")
            << "<IMG width=3 SRC = '/img/a.png'>"
            << "<IMG width=3 SRC = '%1/a.png'>";
        QTest::newRow("no quotes, two pictures") << "<img src=/img/a.png><p>t</p><img alt=x src=\"/img/b.png\">"
                                                 << "<img src=%1/a.png><p>t</p><img alt=x src=\"%1/b.png\">";
        // The same "/img/" in a link's href stays, both as a local path and inside a web address.
        QTest::newRow("link") << "<a href=\"https://x.example/img?q\">x</a> <a href=\"/img/a.png\">y</a>"
                              << "<a href=\"https://x.example/img?q\">x</a> <a href=\"/img/a.png\">y</a>";
        // "/img/" counts only at the start of the source; here it comes after a host name.
        QTest::newRow("remote picture") << "<img src=\"https://x.example/img/a.png\">"
                                        << "<img src=\"https://x.example/img/a.png\">";
        QTest::newRow("text") << "see /img/a.png or /images" << "see /img/a.png or /images";
    }
    void localPictures() {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        // The function is given the parent folder and adds "data" itself, so "/img/a.png" becomes
        // a.png directly under m_data. Only text is changed: none of these pictures exists on the
        // disk.
        QCOMPARE(TextRow::LocalPictures(html, m_dir.path()), expected.replace("%1", m_data));
    }
};

TARSILO_TEST_MAIN(TestText)
#include "tst_text.moc"
