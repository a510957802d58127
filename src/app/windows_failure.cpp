// Message boxes for the failures of the Windows build; see windows_failure.h.
#include "app/windows_failure.h"

#include <windows.h>
// After windows.h, which it needs.
#include <delayimp.h>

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

// The delay-load helper's call when a DLL or a function in it is missing;
// returning would make the helper raise an exception that nobody catches.
// Only mingw builds load the GL DLLs late (cmake/LogoWindowsFiles.cmake).
[[maybe_unused]] FARPROC WINAPI delayLoadFailed(unsigned notice, PDelayLoadInfo info) {
    char line[1024];
    if (notice == dliFailLoadLib) {
        std::snprintf(line, sizeof line,
                      "Windows could not load %s, which the logo is drawn with: this "
                      "installation of Windows has no OpenGL",
                      info->szDll);
    } else {
        std::snprintf(line, sizeof line, "%s has no function %s, which the logo is drawn with",
                      info->szDll, info->dlp.fImportByName ? info->dlp.szProcName : "(by number)");
    }
    failInBox(line);
}

}  // namespace

void failInBox(const char *line) {
    std::fprintf(stderr, "Logo OpenGL: %s\n", line);
    std::fflush(stderr);
    MessageBoxA(nullptr, line, "Logo OpenGL", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    std::exit(1);
}

void showFailuresInBoxes() {
    glutInitErrorFunc(freeglutFailed);
#if defined(__MINGW32__)
    __pfnDliFailureHook2 = delayLoadFailed;
#endif
}

void requireWindowContext() {
    if (wglGetCurrentContext() != nullptr) {
        return;
    }
    failInBox("Windows gave the window no OpenGL context: no OpenGL driver offers a "
              "double-buffered RGBA pixel format with a depth buffer (installing or updating "
              "the graphics driver may help)");
}
