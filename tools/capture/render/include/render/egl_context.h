// A desktop OpenGL compatibility context on EGL's surfaceless Mesa platform:
// no X server, no window, no surface. Made current on the calling thread and
// kept until released. Used by main, the drawing and the stack check before
// anything is drawn.
#pragma once

#include <string>

// Returns false with a one-line reason when EGL, the surfaceless platform or a
// compatibility context is not available; tooOld, when given, tells an EGL
// that works but offers no OpenGL 3.0 compatibility context (a 1.x or 2.x
// stack) from the other causes.
[[nodiscard]] bool openSurfacelessContext(std::string &error, bool *tooOld = nullptr);

// Makes no context current on the calling thread, so that another API's
// context (the check's window, through GLX) may be made current next.
void releaseSurfacelessContext();
