// The text overlay: the line-break rule, the paragraphs that pictures get,
// the picture widths as the overlay narrows and widens, pictures refused
// outside the course's data folder, and links handed to the platform layer.
#include "TestMain.h"
#include "course/TextOverlay.h"
#include "platform/Platform.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QtTest>

namespace {

class FakePlatform : public Platform {
public:
    QList<QUrl> opened;
    QString DataFolder() override { return {}; }
    void KeepAwake(bool) override {}
    void MediaState(const QString&, bool) override {}
    void Topmost(QWidget*, bool) override {}
    bool Open(const QUrl& url) override { return opened << url, true; }
    bool Restart() override { return false; }
};

struct Block {
    QString text; // the block's text, pictures as U+FFFC
    bool centred;
    double lineHeight;
};

QVector<Block> Blocks(const QTextDocument* doc) {
    QVector<Block> out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        out.append({b.text(), f.alignment() == Qt::AlignCenter, f.lineHeight()});
    }
    return out;
}

QTextImageFormat ImageAt(TextOverlay* text, int position) {
    QTextCursor c(text->document());
    c.setPosition(position);
    c.setPosition(position + 1, QTextCursor::KeepAnchor);
    return c.charFormat().toImageFormat();
}

} // namespace

class TestText : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_data;
    FakePlatform m_platform;

    QString Img(const QString& name) { return QStringLiteral("<img src=\"%1/%2\">").arg(m_data, name); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path()).mkpath("data");
        m_data = m_dir.filePath("data");
        for (auto [name, w, h] : {std::tuple{"small.png", 200, 100}, std::tuple{"wide.png", 1600, 300}}) {
            QImage picture(w, h, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            QVERIFY(picture.save(m_data + "/" + name));
        }
        QImage outside(300, 300, QImage::Format_RGB32);
        outside.fill(Qt::red);
        QVERIFY(outside.save(m_dir.filePath("outside.png")));
        Platform::setInstance(&m_platform);
    }
    void cleanupTestCase() { Platform::setInstance(nullptr); }

    void dropBreaks_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("br, blanks, img") << "a<br>  \n <img src=x>"
                                         << "a<img src=x>";
        QTest::newRow("br/ then pre") << "a<br/><pre>x</pre>"
                                      << "a<pre>x</pre>";
        QTest::newRow("br before p stays") << "a<br><p>b</p>"
                                           << "a<br><p>b</p>";
        QTest::newRow("br before text stays") << "a<br>b<img src=x>"
                                              << "a<br>b<img src=x>";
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
        text.Show("notes", "<p>before " + Img("small.png") + " after</p><p>x" + Img("small.png") +
                               Img("wide.png") + "y</p>");
        QVERIFY(text.isVisible());
        const QVector<Block> blocks = Blocks(text.document());
        const QString pic(QChar::ObjectReplacementCharacter);
        QStringList texts;
        for (const Block& b : blocks)
            texts << b.text;
        // Heading; text, picture, text; x, two pictures together, y.
        QCOMPARE(texts, QStringList({"notes", "before ", pic, " after", "x", pic + pic, "y"}));
        QCOMPARE(text.images().size(), 3);
        for (int i : {2, 5}) {
            QVERIFY(blocks[i].centred);
            QCOMPARE(text.document()->findBlockByNumber(i).blockFormat().topMargin(), 5.0);
            QCOMPARE(text.document()->findBlockByNumber(i).blockFormat().bottomMargin(), 10.0);
            QCOMPARE(blocks[i].lineHeight, 0.0);
        }
        for (int i : {1, 3, 4, 6}) {
            QVERIFY(!blocks[i].centred);
            QCOMPARE(blocks[i].lineHeight, 125.0);
        }
        QCOMPARE(text.document()->findBlockByNumber(0).blockFormat().lineHeight(), 125.0);
        QCOMPARE(text.document()->documentMargin(), 20.0);
    }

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
        const int small = text.images()[0];
        const int wide = text.images()[1];
        QCOMPARE(ImageAt(&text, small).width(), 200.0);
        QCOMPARE(ImageAt(&text, wide).width(), 700.0 - 42);
        QCOMPARE(ImageAt(&text, wide).quality(), 100);
        QCOMPARE(ImageAt(&text, wide).intProperty(QTextFormat::UserProperty), 1600);
        text.resize(150, 400);
        QCOMPARE(ImageAt(&text, small).width(), 150.0 - 42);
        QCOMPARE(ImageAt(&text, wide).width(), 150.0 - 42);
        text.resize(2000, 400);
        QCOMPARE(ImageAt(&text, small).width(), 200.0);
        QCOMPARE(ImageAt(&text, wide).width(), 1600.0);
    }

    void picturesStayInData() {
        TextOverlay text;
        text.SetFolder(m_data);
        text.resize(700, 400);
        text.Show("x", QStringLiteral("<img src=\"%1/../outside.png\"><img src=\"%2\">")
                           .arg(m_data, m_dir.filePath("outside.png")));
        QCOMPARE(text.images().size(), 2);
        // One transparent pixel stands in for each.
        for (int pos : text.images())
            QCOMPARE(ImageAt(&text, pos).intProperty(QTextFormat::UserProperty), 1);
        const QImage shown = text.document()
                                 ->resource(QTextDocument::ImageResource, QUrl(m_dir.filePath("outside.png")))
                                 .value<QImage>();
        QCOMPARE(shown.size(), QSize(1, 1));
    }

    void links() {
        TextOverlay text;
        text.Show("l", "<a href=\"https://example.test/a.pdf\">a</a> <a href=\"file:///etc/passwd\">b</a>");
        m_platform.opened.clear();
        Q_EMIT text.anchorClicked(QUrl("https://example.test/a.pdf"));
        Q_EMIT text.anchorClicked(QUrl("file:///etc/passwd"));
        QCOMPARE(m_platform.opened, QList<QUrl>{QUrl("https://example.test/a.pdf")});
        QCOMPARE(text.contextMenuPolicy(), Qt::ActionsContextMenu);
        QVERIFY(text.actions().isEmpty());
        QCOMPARE(text.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(text.document()->defaultStyleSheet(), QStringLiteral("pre {white-space: normal}"));
    }
};

TARSILO_TEST_MAIN(TestText)
#include "tst_text.moc"
