/*
 * Draws a planar video frame as a rectangle filling the widget, leaving the colour conversion to
 * the fragment shader. initializeGL builds the program and three textures once per context set-up;
 * paintGL then uploads the current frame's planes into them and draws. Plane, texture unit and
 * sampler share one index from 0 to 2, and attribute 0 is the position, 1 the texture coordinate.
 * The vertex arrays stay in client memory, so no buffer may be bound when their pointers are set.
 */
#include "view/GlSurface.h"

#include <QOpenGLContext>

namespace {
// Corners in triangle-strip order: bottom left, bottom right, top left, top right. The texture
// coordinates below follow the same order.
const GLfloat kVertices[] = {-1, -1, 1, -1, -1, 1, 1, 1};
// The picture's first row at the top.
const GLfloat kTexCoords[] = {0, 1, 1, 1, 0, 0, 1, 0};
// The position in this list is the plane's index and its texture unit.
const char* const kSamplers[] = {"tY", "tU", "tV"};
} // namespace

GlSurface::GlSurface(int quality, QWidget* parent) : QOpenGLWidget(parent), m_quality(quality) {}

// A null program means that initializeGL never ran and there is nothing to free. Otherwise the
// context must be current, since the textures and the program belong to it.
GlSurface::~GlSurface() {
    if (!m_program) return;
    makeCurrent();
    glDeleteTextures(3, m_textures);
    delete m_program;
    doneCurrent();
}

const char* GlSurface::VertexShader() {
    return "attribute vec4 vIn;attribute vec2 tIn;varying vec2 tOut;void main(void) {gl_Position = vIn;tOut "
           "= tIn;}";
}

// Fills the "%1" at the start of the shader: a precision statement under OpenGL ES, an empty
// string elsewhere. The shader first shifts Y by 0.07 and centres U and V on 0, then multiplies:
// samples of 0.57, 0.5 and 0.5 become (0.5, 0, 0) and give 0.6 in all three colours, a grey.
QString GlSurface::FragmentShader(bool openGLES, int quality) {
    // Column-major: R = 1.2 Y' + 1.6 V', G = 1.2 Y' - 0.40 U' - 0.80 V', B = 1.2 Y' + 2.00 U'.
    static const char* const text =
        "%1varying vec2 tOut;uniform sampler2D tY;uniform sampler2D tU;uniform sampler2D tV;void main(void) "
        "{vec3 yuv; vec3 rgb;yuv.x = texture2D(tY, tOut).r - 0.07;yuv.y = texture2D(tU, tOut).r - 0.5;yuv.z "
        "= texture2D(tV, tOut).r - 0.5;rgb = "
        "mat3(1.2,\t\t\t1.2,\t\t\t1.2,0,\t\t\t\t-0.40,\t\t2.00,1.6,\t\t\t-0.80,"
        "\t\t0) * yuv;gl_FragColor = vec4(rgb, 1);}";
    QString precision;
    if (openGLES) {
        // Values other than 2 and 3 get the highest precision.
        const char* p = quality == 3 ? "lowp" : quality == 2 ? "mediump" : "highp";
        precision = QStringLiteral("precision %1 float;").arg(QLatin1String(p));
    }
    return QString::fromLatin1(text).arg(precision);
}

void GlSurface::SetGeometry(const QRect& rect) {
    setGeometry(rect);
}

void GlSurface::initializeGL() {
    initializeOpenGLFunctions();
    m_program = new QOpenGLShaderProgram;
    m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, VertexShader());
    m_program->addShaderFromSourceCode(QOpenGLShader::Fragment,
                                       FragmentShader(context()->isOpenGLES(), m_quality));
    // Locations take effect at the next link, so they must be bound before it.
    m_program->bindAttributeLocation("vIn", 0);
    m_program->bindAttributeLocation("tIn", 1);
    m_program->link();
    // Uniforms are set on the bound program, as the sampler loop below needs.
    m_program->bind();

    // With a buffer bound, the pointers below would be read as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kVertices);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, kTexCoords);
    glEnableVertexAttribArray(1);

    glGenTextures(3, m_textures);
    for (int i = 0; i < 3; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, m_textures[i]);
        // The default minifying filter expects mipmaps, which are not uploaded; the texture would
        // be incomplete without this.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Keeps filtering at the picture's border from blending in the opposite edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        m_program->setUniformValue(kSamplers[i], i);
    }
    glClearColor(0, 0, 0, 0);
}

void GlSurface::resizeGL(int w, int h) {
    // Keeps the viewport at least one pixel high.
    glViewport(0, 0, w, h == 0 ? 1 : h);
}

void GlSurface::paintGL() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Only 8-bit planar 4:2:0 has the three planes of the sizes uploaded below;
    // reading another layout that way could run past its buffers.
    if (!m_frame || (m_frame->format != AV_PIX_FMT_YUV420P && m_frame->format != AV_PIX_FMT_YUVJ420P)) return;
    // The widget's framebuffer may have been used by others since set-up:
    // program and client-side arrays are bound again (cheap).
    m_program->bind();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kVertices);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, kTexCoords);
    glEnableVertexAttribArray(1);

    // Rows start at line-size offsets, which need not be multiples of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int w = m_frame->width;
    const int h = m_frame->height;
    for (int i = 0; i < 3; ++i) {
        // Chroma planes have half the size both ways: a 640 x 360 frame has U and V planes of 320
        // x 180.
        const int pw = i == 0 ? w : w / 2;
        const int ph = i == 0 ? h : h / 2;
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, m_textures[i]);
        // Line sizes count bytes, and a luminance pixel is one byte, so the value serves as the
        // row length. With a width of 640 and a line size of 672, the 32 padding bytes of each row
        // are skipped.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, m_frame->linesize[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, pw, ph, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                     m_frame->data[i]);
    }
    // Back to the default, so that later uploads in this context don't take over the last plane's
    // row length.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Reached only when a frame was drawn; the early return above skips it.
    Painted();
}
