// The browser build's OpenGL: emscripten's emulation of the fixed-function
// pipeline, with the few calls it gets wrong for this program replaced by the
// functions of gl_fixes.cpp. The web build names it in LOGO_GL_HEADER, which
// src/opengl.h includes in place of the platform's GL header.
#pragma once

#include <GL/glut.h>

// Quad strips become triangle strips, which the emulation can draw.
void fixedBegin(GLenum mode);
// The emulation appends a normal to the vertex stream instead of keeping a
// current normal, so the current normal is kept here and sent with each vertex.
void fixedNormal3f(GLfloat x, GLfloat y, GLfloat z);
void fixedVertex3f(GLfloat x, GLfloat y, GLfloat z);
// Missing from the emulation.
void fixedMaterialf(GLenum face, GLenum name, GLfloat value);
// The emulation's own replaces the matrix instead of multiplying it.
void fixedLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centreX, GLdouble centreY,
                 GLdouble centreZ, GLdouble upX, GLdouble upY, GLdouble upZ);
// Draws the picture upside down for the page to turn back (see gl_fixes.cpp).
void fixedFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble nearPlane,
                  GLdouble farPlane);

#define glBegin fixedBegin
#define glNormal3f fixedNormal3f
#define glVertex3f fixedVertex3f
#define glMaterialf fixedMaterialf
#define gluLookAt fixedLookAt
#define glFrustum fixedFrustum
