// Pixel tests of the video surfaces and the poster on a real X server with
// Mesa's OpenGL: the GPU surface's colour conversion and plane uploads, the
// CPU surface's exact blit, and the poster's blurred background and square.
#include "TestMain.h"
#include "ViewFrames.h"
#include "media/FrameConverter.h"
#include "view/PosterView.h"
#include "view/CpuSurface.h"
#include "view/GlSurface.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <cmath>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The larger of the channel differences between a and b.
int ChannelDifference(QRgb a, QRgb b) {
    return qMax(qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
}

// Largest channel difference from (r, g, b) over the whole image.
int MaxDifference(const QImage& img, int r, int g, int b) {
    int worst = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            worst = qMax(worst, ChannelDifference(p, qRgb(r, g, b)));
        }
    return worst;
}

// The size of the texture last bound on each of the first three units of the
// surface's context.
QVector<QSize> TextureSizes(GlSurface& surface) {
    surface.makeCurrent();
    auto* f = QOpenGLContext::currentContext()->extraFunctions();
    QVector<QSize> sizes;
    for (int unit = 0; unit < 3; ++unit) {
        f->glActiveTexture(GL_TEXTURE0 + unit);
        GLint w = 0, h = 0;
        f->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        f->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        sizes << QSize(w, h);
    }
    surface.doneCurrent();
    return sizes;
}

quint32 Pattern(int x, int y) {
    return 0xff000000u | quint32((x * 7) & 0xff) << 16 | quint32((y * 3) & 0xff) << 8 |
           quint32((x ^ y) & 0xff);
}
} // namespace

class TestSurfaces : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shaderTexts() {
        QCOMPARE(QString::fromLatin1(GlSurface::VertexShader()),
                 QStringLiteral("attribute vec4 vIn;attribute vec2 tIn;varying vec2 tOut;void main(void) "
                                "{gl_Position = vIn;tOut = tIn;}"));
        const QString body = QStringLiteral(
            "varying vec2 tOut;uniform sampler2D tY;uniform sampler2D tU;uniform sampler2D tV;void "
            "main(void) "
            "{vec3 yuv; vec3 rgb;yuv.x = texture2D(tY, tOut).r - 0.07;yuv.y = texture2D(tU, tOut).r - "
            "0.5;yuv.z = texture2D(tV, tOut).r - 0.5;rgb = "
            "mat3(1.2,\t\t\t1.2,\t\t\t1.2,0,\t\t\t\t-0.40,\t\t2.00,1.6,\t\t\t-0.80,\t\t0) * yuv;gl_FragColor "
            "= "
            "vec4(rgb, 1);}");
        QCOMPARE(GlSurface::FragmentShader(false, 3), body);
        QCOMPARE(GlSurface::FragmentShader(true, 1), QStringLiteral("precision highp float;") + body);
        QCOMPARE(GlSurface::FragmentShader(true, 2), QStringLiteral("precision mediump float;") + body);
        QCOMPARE(GlSurface::FragmentShader(true, 3), QStringLiteral("precision lowp float;") + body);
    }

    void gpuColours_data() {
        QTest::addColumn<int>("luma");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("tolerance");
        // 18/255 is Y = 0.07; 128/255 is U = V = 0.5 within a byte's step.
        QTest::newRow("Y 0.07 is black") << 18 << 0 << 2;
        QTest::newRow("Y 1 is clamped white") << 255 << 255 << 0;
    }

    void gpuColours() {
        QFETCH(int, luma);
        QFETCH(int, expected);
        QFETCH(int, tolerance);
        GlSurface surface(1);
        surface.SetGeometry(QRect(0, 0, 320, 180));
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        // Padded lines hold the opposite luma: a wrong row length would show it.
        surface.SetFrame(MakeYuvFrame(320, 180, quint8(luma), 128, 128, 40));
        const QImage img = surface.grabFramebuffer();
        QCOMPARE(img.size(), QSize(320, 180));
        const int diff = MaxDifference(img, expected, expected, expected);
        QVERIFY2(diff <= tolerance, qPrintable(QStringLiteral("off by %1").arg(diff)));
    }

    void gpuColourMatrix() {
        // Y' = 0.5 - 0.07, U' = 0.25, V' = 0 : R = 1.2 Y', G = 1.2 Y' - 0.1, B = 1.2 Y' + 0.5.
        GlSurface surface(1);
        surface.SetGeometry(QRect(0, 0, 64, 64));
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        const double y = 0.5, u = 0.75, v = 0.5;
        surface.SetFrame(
            MakeYuvFrame(64, 64, quint8(qRound(y * 255)), quint8(qRound(u * 255)), quint8(qRound(v * 255))));
        const QImage img = surface.grabFramebuffer();
        const double yp = qRound(y * 255) / 255.0 - 0.07, up = qRound(u * 255) / 255.0 - 0.5,
                     vp = qRound(v * 255) / 255.0 - 0.5;
        auto clamp = [](double c) { return qBound(0, qRound(c * 255), 255); };
        const int r = clamp(1.2 * yp + 1.6 * vp), g = clamp(1.2 * yp - 0.4 * up - 0.8 * vp),
                  b = clamp(1.2 * yp + 2.0 * up);
        const int diff = MaxDifference(img, r, g, b);
        QVERIFY2(diff <= 2,
                 qPrintable(QStringLiteral("off by %1 from %2,%3,%4").arg(diff).arg(r).arg(g).arg(b)));
    }

    void gpuUploads1080p() {
        GlSurface surface(1);
        surface.SetGeometry(QRect(0, 0, 480, 270));
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        AVFrame* frame = MakeYuvFrame(1920, 1080, 255, 128, 128, 64);
        QVERIFY(frame->linesize[0] > 1920);
        QVERIFY(frame->linesize[1] > 960);
        BufferWatch watch(frame);
        surface.SetFrame(frame);
        const QImage img = surface.grabFramebuffer();
        QCOMPARE(TextureSizes(surface),
                 (QVector<QSize>{QSize(1920, 1080), QSize(960, 540), QSize(960, 540)}));
        // Rows read with the line size as row length: no padding shows anywhere.
        QCOMPARE(MaxDifference(img, 255, 255, 255), 0);
        QVERIFY(watch.held());
        surface.Start(1920, 1080); // a new item drops the old picture
        QVERIFY(!watch.held());
    }

    void gpuWithoutUsableFrameDrawsNothing() {
        GlSurface surface(1);
        surface.SetGeometry(QRect(0, 0, 64, 64));
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        QCOMPARE(MaxDifference(surface.grabFramebuffer(), 0, 0, 0), 0);
        // A packed RGB frame is not read as three planes.
        surface.SetFrame(MakeRgbFrame(64, 64, [](int, int) { return 0xffffffffu; }));
        QCOMPARE(MaxDifference(surface.grabFramebuffer(), 0, 0, 0), 0);
    }

    void cpuPixelExact() {
        CpuSurface surface;
        surface.SetGeometry(QRect(0, 0, 320, 180));
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        QImage img = surface.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(MaxDifference(img, 0, 0, 0), 0); // black without a frame

        surface.SetFrame(MakeRgbFrame(320, 180, Pattern, 24));
        img = surface.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(img.size(), QSize(320, 180));
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 320; ++x)
                if (img.pixel(x, y) != Pattern(x, y))
                    QFAIL(qPrintable(
                        QStringLiteral("pixel %1,%2 is %3").arg(x).arg(y).arg(img.pixel(x, y), 8, 16)));
    }

    void cpuPlanarFrames_data() {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("u");
        QTest::addColumn<int>("v");
        QTest::addColumn<QColor>("expected");
        // Limited-range BT.601, as the video graph leaves it.
        QTest::newRow("white") << 235 << 128 << 128 << QColor(255, 255, 255);
        QTest::newRow("black") << 16 << 128 << 128 << QColor(0, 0, 0);
        QTest::newRow("red") << 81 << 90 << 240 << QColor(255, 0, 0);
        QTest::newRow("blue") << 41 << 240 << 110 << QColor(0, 0, 255);
    }

    // A planar frame is converted when painted; each new frame is converted
    // again (after a grey one was shown), and padded rows never show.
    void cpuPlanarFrames() {
        QFETCH(int, y);
        QFETCH(int, u);
        QFETCH(int, v);
        QFETCH(QColor, expected);
        CpuSurface surface;
        surface.SetGeometry(QRect(0, 0, 320, 180));
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        surface.SetFrame(MakeYuvFrame(320, 180, 126, 128, 128, 40));
        QVERIFY(MaxDifference(surface.grab().toImage(), 128, 128, 128) <= 3);
        surface.SetFrame(MakeYuvFrame(320, 180, quint8(y), quint8(u), quint8(v), 40));
        for (int pass = 0; pass < 2; ++pass) { // the second painting reuses the conversion
            const QImage img = surface.grab().toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(img.size(), QSize(320, 180));
            const int diff = MaxDifference(img, expected.red(), expected.green(), expected.blue());
            QVERIFY2(diff <= 3, qPrintable(QStringLiteral("off by %1").arg(diff)));
        }
        QCOMPARE(surface.FramesPainted(), 2);
    }

    // In a window, a planar frame one pixel larger than the surface is
    // converted straight into the window's image: pixel for pixel where the
    // surface shows, its extra column and row left out, nothing written under
    // the opaque widgets above it or beside it. A frame much larger (made for
    // the size before a resize) is stretched from the surface's own image.
    void cpuPlanarIntoWindow() {
        QWidget window;
        window.setFixedSize(400, 300);
        window.setAutoFillBackground(true);
        QPalette black;
        black.setColor(QPalette::Window, Qt::black);
        window.setPalette(black);
        CpuSurface surface(&window);
        const QRect at(30, 20, 327, 181);
        surface.SetGeometry(at);
        // Opaque widgets above the surface: a band across its foot and a
        // square inside it, so the paint asks for several rectangles.
        QPalette green;
        green.setColor(QPalette::Window, Qt::green);
        const QRect covers[] = {QRect(at.x(), at.y() + 150, at.width(), 31), QRect(at.x() + 100, at.y() + 40, 60, 50)};
        for (const QRect& c : covers) {
            auto* w = new QWidget(&window);
            w->setGeometry(c);
            w->setAutoFillBackground(true);
            w->setPalette(green);
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const auto luma = [](int x, int y) { return quint8(16 + (x * 3 + y * 7) % 220); };
        const auto u = [](int x, int y) { return quint8(64 + (x * 5 + y) % 128); };
        const auto v = [](int x, int y) { return quint8(64 + (x + y * 3) % 128); };
        // Limited-range BT.601, the chroma sample of each 2 x 2 block.
        const auto expected = [&](int x, int y) {
            const double l = 1.164 * (luma(x, y) - 16), cb = u(x / 2, y / 2) - 128, cr = v(x / 2, y / 2) - 128;
            const auto clamp = [](double c) { return qBound(0, int(std::lround(c)), 255); };
            return qRgb(clamp(l + 1.596 * cr), clamp(l - 0.392 * cb - 0.813 * cr), clamp(l + 2.017 * cb));
        };
        surface.SetFrame(MakeYuvPattern(at.width() + 1, at.height() + 1, luma, u, v));
        QTRY_COMPARE(surface.FramesPainted(), 1);
        QVERIFY(surface.PaintedDirectly());
        const QImage shot = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shot.size(), window.size());
        int worst = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QPoint point(x, y);
                QRgb want = qRgb(0, 0, 0);
                if (covers[0].contains(point) || covers[1].contains(point)) want = qRgb(0, 255, 0);
                else if (at.contains(point)) want = expected(x - at.x(), y - at.y());
                const QRgb got = shot.pixel(point);
                const int diff = ChannelDifference(got, want);
                if (diff > 4)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, not %4")
                                         .arg(x).arg(y).arg(got, 8, 16).arg(want, 8, 16)));
                worst = qMax(worst, diff);
            }
        qInfo("largest channel difference: %d", worst);

        // The converter writes opaque words (the window's image may keep alpha)
        // and never past a row's end, whatever the width, in the fast
        // converter's colours also for a last row without a pair.
        for (const int width : {17, 24, 328}) {
            FramePtr frame(MakeYuvPattern(width, 5, luma, u, v));
            QImage rows(width + 32, 5, QImage::Format_ARGB32);
            rows.fill(qRgba(1, 2, 3, 4));
            QVERIFY(FrameConverter().Convert(frame.get(), rows.bits(), int(rows.bytesPerLine())));
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < rows.width(); ++x)
                    if (x < width ? qAlpha(rows.pixel(x, y)) != 255 || ChannelDifference(rows.pixel(x, y), expected(x, y)) > 4
                                  : rows.pixel(x, y) != qRgba(1, 2, 3, 4))
                        QFAIL(qPrintable(QStringLiteral("width %1: pixel %2,%3 is %4")
                                             .arg(width).arg(x).arg(y).arg(rows.pixel(x, y), 8, 16)));
        }

        surface.SetFrame(MakeYuvFrame(at.width() + 40, at.height() + 20, 235, 128, 128));
        QTRY_COMPARE(surface.FramesPainted(), 2);
        QVERIFY(!surface.PaintedDirectly());
        const QImage stretched =
            window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(ChannelDifference(stretched.pixel(at.topLeft()), qRgb(255, 255, 255)) <= 3);
        QVERIFY(ChannelDifference(stretched.pixel(at.x() + 326, at.y() + 149), qRgb(255, 255, 255)) <= 3);
        QCOMPARE(stretched.pixel(covers[1].center()), qRgb(0, 255, 0));
        QCOMPARE(stretched.pixel(covers[0].center()), qRgb(0, 255, 0));
    }

    void poster() {
        QTemporaryDir dir;
        QImage picture(400, 400, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QPainter(&picture).fillRect(200, 0, 200, 400, Qt::blue);
        QVERIFY(picture.save(dir.filePath(QStringLiteral("poster.png"))));

        PosterView image;
        image.setAutoFillBackground(true);
        QPalette palette = image.palette();
        palette.setColor(QPalette::Window, Qt::black);
        image.setPalette(palette);
        image.resize(400, 300);
        image.SetFolder(QDir(dir.path()));
        image.SetImage(QStringLiteral("poster.png"));
        QVERIFY(!image.isHidden());
        QVERIFY(QTest::qWaitForWindowExposed(&image));
        const QImage shot = image.grab().toImage().convertToFormat(QImage::Format_RGB32);

        // The centred square: side 300 - 100 at (100, 50), the poster unblurred.
        QCOMPARE(QColor(shot.pixel(101, 51)), QColor(Qt::red));
        QCOMPARE(QColor(shot.pixel(190, 200)), QColor(Qt::red));
        QCOMPARE(QColor(shot.pixel(210, 200)), QColor(Qt::blue));
        QCOMPARE(QColor(shot.pixel(298, 248)), QColor(Qt::blue));
        // Around it the blurred copy at 0.8 opacity: dimmed, and mixed at the seam.
        const QColor left(shot.pixel(20, 150)), right(shot.pixel(380, 150)), seam(shot.pixel(200, 20));
        QVERIFY2(left.red() > 120 && left.red() < 230 && left.blue() < left.red() / 2,
                 qPrintable(left.name()));
        QVERIFY2(right.blue() > 120 && right.blue() < 230 && right.red() < right.blue() / 2,
                 qPrintable(right.name()));
        QVERIFY2(seam.red() > 40 && seam.blue() > 40, qPrintable(seam.name()));
        QCOMPARE(image.Blurred().size(), image.Poster().size());
    }

    void posterHides_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("missing") << QStringLiteral("nothing.png");
        QTest::newRow("not a picture") << QStringLiteral("text.png");
        QTest::newRow("outside the folder") << QStringLiteral("../poster.png");
    }

    void posterHides() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("data"));
        QImage picture(10, 10, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(dir.filePath(QStringLiteral("poster.png"))));
        QVERIFY(picture.save(dir.filePath(QStringLiteral("data/ok.png"))));
        QFile text(dir.filePath(QStringLiteral("data/text.png")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        text.close();

        PosterView image;
        image.SetFolder(QDir(dir.filePath(QStringLiteral("data"))));
        image.SetImage(QStringLiteral("ok.png"));
        QVERIFY(!image.isHidden());
        image.SetImage(name);
        QVERIFY(image.isHidden());
    }
};

TARSILO_TEST_MAIN(TestSurfaces)
#include "tst_surfaces.moc"
