// Message boxes for the failures of the Windows build; see windows_failure.h.
#include "app/windows_failure.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "opengl.h"

namespace {

void freeglutFailed(const char *format, va_list arguments) {
    char what[768];
    std::vsnprintf(what, sizeof what, format, arguments);
    char line[1024];
    std::snprintf(line, sizeof line, "the window system failed: freeglut: %s", what);
    failInBox(line);
}

}  // namespace

void failInBox(const char *line) {
    std::fprintf(stderr, "Logo OpenGL: %s\n", line);
    std::fflush(stderr);
    MessageBoxA(nullptr, line, "Logo OpenGL", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    std::exit(1);
}

void boxFreeglutErrors() { glutInitErrorFunc(freeglutFailed); }

void requireWindowContext() {
    if (wglGetCurrentContext() != nullptr) {
        return;
    }
    failInBox("Windows gave the window no OpenGL context: no OpenGL driver offers a "
              "double-buffered RGBA pixel format with a depth buffer (installing or updating "
              "the graphics driver may help)");
}
