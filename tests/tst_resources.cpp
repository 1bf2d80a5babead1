// The embedded pictures and fonts: every resource path the program asks for
// exists and loads, the pictures whose colours or text other code relies on
// carry them, and the fonts register under the family names the stylesheet and
// the surfaces use, with Arabic-script letters of their own (no fallback).
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QSvgRenderer>
#include <QTextLayout>
#include <QtEndian>
#include <QtTest>

namespace {

QImage render(const QByteArray &svg, int size)
{
    QSvgRenderer r(svg);
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    r.render(&p);
    return img;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// usWeightClass from the font's own OS/2 table.
int os2Weight(const QRawFont &font)
{
    const QByteArray os2 = font.fontTable("OS/2");
    if (os2.size() < 6)
        return -1;
    return qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(os2.constData()) + 4);
}

// The rewrite the volume button applies to its picture for volume v (0..100).
QByteArray volumeSvg(QByteArray svg, int v)
{
    svg.replace("opacity: 1;", "opacity: " + QByteArray::number(v / 50.0) + ";");
    svg.replace("opacity: 0;", "opacity: " + QByteArray::number((v - 50) / 50.0) + ";");
    return svg;
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pictures_data();
    void pictures();
    void aliasesLoadWithoutSuffix_data();
    void aliasesLoadWithoutSuffix();
    void errorTriangleColours_data();
    void errorTriangleColours();
    void volumeWavesFollowTheRewrite_data();
    void volumeWavesFollowTheRewrite();
    void timeEditorArrowsAbsent();
    void fontsRegister_data();
    void fontsRegister();
    void vlfontCoversArabicScript_data();
    void vlfontCoversArabicScript();
    void vlfontShapesArabic_data();
    void vlfontShapesArabic();
};

void TestResources::pictures_data()
{
    QTest::addColumn<QString>("path");
    const char *paths[] = {
        ":/skin/icon", ":/skin/logo",
        // error overlay, downloads page
        ":/img/error.svg", ":/img/errory.svg",
        // foot bar, downloads page
        ":/img/play.svg", ":/img/pause.svg", ":/img/play_on.svg", ":/img/pause_on.svg",
        ":/img/volume.svg",
        // playback area and head bar
        ":/img/side.svg", ":/img/side_on.svg", ":/img/side_on_v.svg", ":/img/pin.svg",
        ":/img/pin_on.svg", ":/img/min.svg", ":/img/max.svg", ":/img/norm.svg", ":/img/full.svg",
        ":/img/close.svg",
        // page panes and their header buttons
        ":/img/a1l.svg", ":/img/a1r.svg", ":/img/search.svg", ":/img/download.svg",
        ":/img/setting.svg", ":/img/refresh.svg", ":/img/help.svg",
        // icon table of the content list
        ":/img/vid.svg", ":/img/aud.svg", ":/img/exm.svg", ":/img/txt.svg", ":/img/dls.svg",
        ":/img/arrow.svg", ":/img/arrow_b.svg",
        // stylesheet
        ":/img/grip.svg",
    };
    for (const char *p : paths)
        QTest::newRow(p) << QString::fromLatin1(p);
}

// Exists, is valid SVG, and draws something inside its box at the sizes used.
void TestResources::pictures()
{
    QFETCH(QString, path);
    QVERIFY2(QFile::exists(path), qPrintable(path));
    const QByteArray svg = readAll(path);
    QSvgRenderer r(svg);
    QVERIFY(r.isValid());
    QVERIFY(!r.defaultSize().isEmpty());
    for (int size : {13, 24, 80}) {
        const QImage img = render(svg, size);
        int opaque = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                opaque += qAlpha(img.pixel(x, y)) > 128;
        QVERIFY2(opaque > size * size / 40, qPrintable(QString::number(size)));
        QVERIFY2(opaque < size * size, "a picture must not fill its whole box");
    }
}

void TestResources::aliasesLoadWithoutSuffix_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("window icon") << ":/skin/icon" << QSize(32, 32);
    QTest::newRow("idle-screen logo") << ":/skin/logo" << QSize(110, 110);
}

// The two skin aliases have no file suffix: image readers and icons must still
// recognise them as SVG by their content.
void TestResources::aliasesLoadWithoutSuffix()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QImageReader reader(path);
    QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
    QCOMPARE(reader.format(), QByteArray("svg"));
    const QImage img(path);
    QVERIFY(!img.isNull());
    QVERIFY(img.width() >= size.width() && img.height() >= size.height());
    const QPixmap pm = QIcon(path).pixmap(size);
    QVERIFY(!pm.isNull());
}

void TestResources::errorTriangleColours_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QColor>("fill");
    QTest::newRow("error") << ":/img/error.svg" << QColor(0xFF, 0x22, 0x77);
    QTest::newRow("errory") << ":/img/errory.svg" << QColor(0xDD, 0xAA, 0x00);
}

void TestResources::errorTriangleColours()
{
    QFETCH(QString, path);
    QFETCH(QColor, fill);
    const QImage img = render(readAll(path), 80);
    // Inside the triangle, left of and below the exclamation mark.
    for (QPoint at : {QPoint(40, 66), QPoint(20, 64), QPoint(60, 64), QPoint(40, 16)})
        QCOMPARE(QColor::fromRgba(img.pixel(at)), fill);
    // The corners of the box stay empty.
    QCOMPARE(qAlpha(img.pixel(1, 1)), 0);
    QCOMPARE(qAlpha(img.pixel(78, 1)), 0);
}

void TestResources::volumeWavesFollowTheRewrite_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("firstWave");  // expected alpha
    QTest::addColumn<int>("secondWave");
    QTest::newRow("muted") << 0 << 0 << 0;
    QTest::newRow("quarter") << 25 << 128 << 0;
    QTest::newRow("half") << 50 << 255 << 0;
    QTest::newRow("three quarters") << 75 << 255 << 128;
    QTest::newRow("full") << 100 << 255 << 255;
}

// The volume button rewrites the two opacity declarations of its picture: the
// first wave's "opacity: 1;" and the second wave's "opacity: 0;" must each be
// there exactly once, and nothing else may contain those texts.
void TestResources::volumeWavesFollowTheRewrite()
{
    QFETCH(int, volume);
    QFETCH(int, firstWave);
    QFETCH(int, secondWave);
    const QByteArray svg = readAll(":/img/volume.svg");
    QCOMPARE(svg.count("opacity: 1;"), 1);
    QCOMPARE(svg.count("opacity: 0;"), 1);
    QVERIFY(svg.count("opacity") == 2);
    QVERIFY(svg.indexOf("opacity: 1;") < svg.indexOf("opacity: 0;"));

    // The waves' crests at 4 pixels per unit: (17.5, 12) and (21.45, 12).
    const QImage img = render(volumeSvg(svg, volume), 96);
    QVERIFY(qAbs(qAlpha(img.pixel(70, 48)) - firstWave) <= 3);
    QVERIFY(qAbs(qAlpha(img.pixel(86, 48)) - secondWave) <= 3);
    QCOMPARE(qAlpha(img.pixel(20, 48)), 255); // the speaker itself never fades
}

// The time editors' arrow images are not shipped: they draw no arrows.
void TestResources::timeEditorArrowsAbsent()
{
    QVERIFY(!QFile::exists(":/img/arw_up.png"));
    QVERIFY(!QFile::exists(":/img/arw_down.png"));
}

void TestResources::fontsRegister_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("weight");
    QTest::newRow("fn") << ":/font/fn.ttf" << "vlfont" << "Regular" << 400;
    QTest::newRow("fb") << ":/font/fb.ttf" << "vlfont" << "Bold" << 700;
    QTest::newRow("ft") << ":/font/ft.ttf" << "Roboto" << "Thin" << 250;
}

void TestResources::fontsRegister()
{
    QFETCH(QString, path);
    QFETCH(QString, family);
    QFETCH(QString, style);
    QFETCH(int, weight);
    const int id = QFontDatabase::addApplicationFont(path);
    QVERIFY2(id >= 0, qPrintable(path));
    QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList{family});

    const QRawFont raw(readAll(path), 20);
    QVERIFY(raw.isValid());
    QCOMPARE(raw.familyName(), family);
    QCOMPARE(raw.styleName(), style);
    QCOMPARE(os2Weight(raw), weight);
    QCOMPARE(raw.style(), QFont::StyleNormal);

    if (family == "vlfont") {
        // The stylesheet asks for the family and a weight; the font database
        // must hand back our face, not a fallback.
        QFont f(family);
        f.setPixelSize(20);
        f.setBold(weight >= 700);
        const QRawFont chosen = QRawFont::fromFont(f);
        QCOMPARE(chosen.familyName(), family);
        QCOMPARE(os2Weight(chosen), weight);
    }
}

void TestResources::vlfontCoversArabicScript_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    for (const char *path : {":/font/fn.ttf", ":/font/fb.ttf"}) {
        auto row = [&](const char *what, const QString &text) {
            QTest::addRow("%s %s", path + 7, what) << QString::fromLatin1(path) << text;
        };
        row("latin", "Tarsilo 5.3.3.33 AZaz09 é ñ ß – “”");
        row("arabic word", QString::fromUtf8("سلام"));
        row("arabic letters", QString::fromUtf8("ابتثجحخدذرزسشصضطظعغفقكلمنهويءآأإؤئةى"));
        row("farsi letters", QString::fromUtf8("پچژگکی"));
        row("kurdi letters", QString::fromUtf8("ڕڵۆێەڤ"));
        row("digits", QString::fromUtf8("٠١٢٣٤٥٦٧٨٩۰۱۲۳۴۵۶۷۸۹"));
        row("punctuation", QString::fromUtf8("،؛؟«»") + QChar(0x200C) + QChar(0x200E) + QChar(0x200F));
        row("exam badges", QString() + QChar(0xE000) + QChar(0xE001) + QChar(0xE002) + QChar(0xE003)
                               + QChar(0xE004));
    }
}

// Looked up in the font file itself: the system's own Arabic fonts must not
// hide a gap through fallback.
void TestResources::vlfontCoversArabicScript()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    const QRawFont raw(readAll(path), 20);
    QVERIFY(raw.isValid());
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        QVERIFY2(raw.supportsCharacter(c), qPrintable(QString("U+%1").arg(c.unicode(), 4, 16, QChar('0'))));
        const quint32 glyph = raw.glyphIndexesForString(QString(c)).value(0);
        if (c.category() != QChar::Other_Format) { // direction marks and ZWNJ draw nothing
            QVERIFY(raw.pathForGlyph(glyph).boundingRect().width() > 1);
        }
    }
    // The badge icons stand in running text: about as tall as capital letters.
    const QRectF badge = raw.pathForGlyph(raw.glyphIndexesForString(QString(QChar(0xE000))).value(0))
                             .boundingRect();
    QVERIFY2(badge.height() > 10 && badge.height() < 20, qPrintable(QString::number(badge.height())));
}

void TestResources::vlfontShapesArabic_data()
{
    QTest::addColumn<bool>("bold");
    QTest::newRow("regular") << false;
    QTest::newRow("bold") << true;
}

// Contextual forms and the lam-alef ligature come from the merged shaping
// tables; without them Arabic text shows as a row of isolated letters.
void TestResources::vlfontShapesArabic()
{
    QFETCH(bool, bold);
    QVERIFY(QFontDatabase::addApplicationFont(bold ? ":/font/fb.ttf" : ":/font/fn.ttf") >= 0);
    QFont f("vlfont");
    f.setPixelSize(20);
    f.setBold(bold);

    auto shape = [&](const QString &text) {
        QTextLayout layout(text, f);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        return runs.size() == 1 ? runs.first() : QGlyphRun();
    };

    const QGlyphRun seen = shape(QString::fromUtf8("سسس"));
    QCOMPARE(seen.rawFont().familyName(), QString("vlfont"));
    QCOMPARE(os2Weight(seen.rawFont()), bold ? 700 : 400);
    const QVector<quint32> g = seen.glyphIndexes();
    QCOMPARE(g.size(), 3);
    const quint32 isolated = seen.rawFont().glyphIndexesForString(QString::fromUtf8("س")).value(0);
    QVERIFY(g[0] != isolated && g[1] != isolated && g[2] != isolated);
    QVERIFY(g[0] != g[1] && g[1] != g[2] && g[0] != g[2]); // final, medial, initial

    QCOMPARE(shape(QString::fromUtf8("لا")).glyphIndexes().size(), 1);
    QCOMPARE(shape(QString::fromUtf8("سلام")).rawFont().familyName(), QString("vlfont"));
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
