// The replacements declared in gl_fixes.h, over emscripten's GL emulation.
// This file includes the GL headers directly, so the names it calls are the
// emulation's own and not the replacements.
#include <GL/glut.h>

#include <cmath>

#include "gl_fixes.h"

#undef glBegin
#undef glNormal3f
#undef glVertex3f
#undef glMaterialf
#undef gluLookAt
#undef glFrustum

namespace {

GLfloat currentNormal[3] = {0.0f, 0.0f, 1.0f};

void normalise(double v[3]) {
    double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) {
        v[i] /= length;
    }
}

}  // namespace

void fixedBegin(GLenum mode) {
    // A quad strip's vertex order is a triangle strip's: each quad becomes two
    // triangles with the same winding.
    glBegin(mode == GL_QUAD_STRIP ? GL_TRIANGLE_STRIP : mode);
}

void fixedNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    currentNormal[0] = x;
    currentNormal[1] = y;
    currentNormal[2] = z;
}

void fixedVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    // Every vertex must carry the same attributes in the same order.
    glNormal3f(currentNormal[0], currentNormal[1], currentNormal[2]);
    glVertex3f(x, y, z);
}

void fixedMaterialf(GLenum face, GLenum name, GLfloat value) { glMaterialfv(face, name, &value); }

void fixedLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centreX, GLdouble centreY,
                 GLdouble centreZ, GLdouble upX, GLdouble upY, GLdouble upZ) {
    double forward[3] = {centreX - eyeX, centreY - eyeY, centreZ - eyeZ};
    normalise(forward);
    double side[3] = {forward[1] * upZ - forward[2] * upY, forward[2] * upX - forward[0] * upZ,
                      forward[0] * upY - forward[1] * upX};
    normalise(side);
    double up[3] = {side[1] * forward[2] - side[2] * forward[1],
                    side[2] * forward[0] - side[0] * forward[2],
                    side[0] * forward[1] - side[1] * forward[0]};
    // Column-major: the rows of the rotation are side, up and -forward.
    GLfloat rotation[16] = {};
    for (int i = 0; i < 3; ++i) {
        rotation[4 * i + 0] = static_cast<GLfloat>(side[i]);
        rotation[4 * i + 1] = static_cast<GLfloat>(up[i]);
        rotation[4 * i + 2] = static_cast<GLfloat>(-forward[i]);
    }
    rotation[15] = 1.0f;
    glMultMatrixf(rotation);
    glTranslated(-eyeX, -eyeY, -eyeZ);
}

void fixedFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble nearPlane,
                  GLdouble farPlane) {
    // WebGL stores the canvas bottom row first, a desktop window top row first,
    // so the multisample positions of one are the other's mirrored and every
    // edge comes out a sample apart. Drawn upside down, and turned back when
    // the page copies the picture onto its canvas (web/glut.js), it rasterises
    // like the window. The flip reverses
    // the winding on screen, so front faces become the clockwise ones.
    glFrustum(left, right, top, bottom, nearPlane, farPlane);
    glFrontFace(GL_CW);
}
