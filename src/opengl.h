// The one place that chooses the OpenGL, GLU and GLUT headers for the platform.
// Everything that calls the graphics or windowing library includes this file.
#pragma once

#if defined(__APPLE__)
#ifndef GL_SILENCE_DEPRECATION
#define GL_SILENCE_DEPRECATION
#endif
#include <GLUT/glut.h>
#elif defined(__EMSCRIPTEN__)
// The browser build: emscripten's GL emulation with the calls it gets wrong replaced.
#include "gl_fixes.h"
#else
#include <GL/glut.h>
#endif
