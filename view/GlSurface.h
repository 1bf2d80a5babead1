#pragma once
#include "view/VideoSurface.h"

#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>

// The OpenGL surface: uploads the three planes of 8-bit YUV 4:2:0 frames as
// they come from the decoder (row length = line size, no CPU conversion) and
// converts to RGB in the fragment shader. Without a frame, or with a frame of
// another layout, it draws nothing over the cleared (transparent black) buffer.
class GlSurface : public VideoSurface, public QOpenGLWidget, protected QOpenGLFunctions {
public:
    // quality is the "vquality" setting (precision qualifier under OpenGL ES).
    explicit GlSurface(int quality, QWidget* parent = nullptr);
    ~GlSurface() override;

    void SetGeometry(const QRect& rect) override;
    QWidget* Widget() override { return this; }

    // The fragment shader text for the OpenGL flavour in use.
    static QString FragmentShader(bool openGLES, int quality);
    static const char* VertexShader();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    int m_quality;
    GLuint m_textures[3] = {0, 0, 0}; // Y, U, V on texture units 0, 1, 2
    QOpenGLShaderProgram* m_program = nullptr;
};
