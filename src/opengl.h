// The one place that chooses the OpenGL, GLU and GLUT headers for the platform.
// Everything that calls the graphics or windowing library includes this file.
#pragma once

#if defined(LOGO_GL_HEADER)
// A build that adapts the GL for its platform (the browser's) names its own
// header, which includes the GLUT header itself.
#include LOGO_GL_HEADER
#elif defined(__APPLE__)
#ifndef GL_SILENCE_DEPRECATION
#define GL_SILENCE_DEPRECATION
#endif
#include <GLUT/glut.h>
#else
#include <GL/glut.h>
#if defined(_WIN32)
// freeglut's own extensions: the error callback that the Windows build's
// message boxes take over.
#include <GL/freeglut_ext.h>
#endif
#endif
