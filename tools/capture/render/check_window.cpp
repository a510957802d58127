// freeglut opens the window and chooses the visual exactly as for the program.
// The program's frame calls glutSwapBuffers, which in logo-capture is the
// shim's no-op; so the back buffer still holds the frame when it is read, and
// the real swap is looked up behind the shim afterwards.
#include "render/check_window.h"

#include <dlfcn.h>

#include <GL/freeglut.h>
#include <GL/glext.h>
#include <X11/Xlib.h>

#include "app/window.h"
#include "encode/image_view.h"
#include "render/gl_errors.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

bool shown = false;
// The connection of windowDisplayOpens, held until freeglut opens its own.
Display *probeConnection = nullptr;

void markShown() { shown = true; }

// Mesa's glReadPixels straight from a multisampled window buffer resolves the
// samples otherwise than its swap does: edges come out up to a sample apart,
// 1.9% of the logo's pixels. A blit into a single-sampled framebuffer resolves
// them as the swap does, so the samples are resolved that way and read from there.
bool resolveIntoFramebuffer(int width, int height, std::string &error) {
    auto genFramebuffers =
        reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(glutGetProcAddress("glGenFramebuffers"));
    auto bindFramebuffer =
        reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(glutGetProcAddress("glBindFramebuffer"));
    auto genRenderbuffers =
        reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(glutGetProcAddress("glGenRenderbuffers"));
    auto bindRenderbuffer =
        reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(glutGetProcAddress("glBindRenderbuffer"));
    auto renderbufferStorage =
        reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(glutGetProcAddress("glRenderbufferStorage"));
    auto framebufferRenderbuffer = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(
        glutGetProcAddress("glFramebufferRenderbuffer"));
    auto blitFramebuffer =
        reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(glutGetProcAddress("glBlitFramebuffer"));
    if (genFramebuffers == nullptr || bindFramebuffer == nullptr || genRenderbuffers == nullptr ||
        bindRenderbuffer == nullptr || renderbufferStorage == nullptr ||
        framebufferRenderbuffer == nullptr || blitFramebuffer == nullptr) {
        error = "the window is multisampled, and its OpenGL has no framebuffer objects to "
                "resolve the samples into";
        return false;
    }
    GLuint framebuffer = 0;
    GLuint colour = 0;
    genFramebuffers(1, &framebuffer);
    genRenderbuffers(1, &colour);
    bindRenderbuffer(GL_RENDERBUFFER, colour);
    renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    bindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    framebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    blitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    if (const char *failure = takeGlError()) {
        error = std::string("resolving the window's samples failed with ") + failure;
        return false;
    }
    return true;
}

}  // namespace

bool windowDisplayOpens(std::string &why) {
    const char *display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        why = "no display: DISPLAY is not set";
        return false;
    }
    // freeglut ends the process where it cannot open the display; asked
    // first, the check can still give the offscreen verdict. The connection
    // is held until freeglut has its own: a server whose last client leaves
    // resets itself (Xvfb without -noreset) and refuses the next one meanwhile.
    if (probeConnection == nullptr) {
        probeConnection = XOpenDisplay(nullptr);
    }
    if (probeConnection == nullptr) {
        why = std::string("cannot open display '") + display + "'";
        return false;
    }
    return true;
}

bool openCheckWindow(int width, int height, std::string &error) {
    const char *display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        error = "--window needs a display, and DISPLAY is not set";
        return false;
    }
    std::string why;
    if (!windowDisplayOpens(why)) {
        error = "--window " + why;
        return false;
    }
    static int argc = 1;
    static char name[] = "logo-capture";
    static char *argv[] = {name, nullptr};
    // freeglut ends the process with its own one-line message where the
    // display cannot be opened or no context can be made for the window.
    glutInit(&argc, argv);
    XCloseDisplay(probeConnection);
    probeConnection = nullptr;
    openWindow();
    glutDisplayFunc(markShown);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!shown) {
        if (std::chrono::steady_clock::now() > deadline) {
            error = std::string("the window did not appear on display ") + display +
                    " within 10 seconds";
            return false;
        }
        glutMainLoopEvent();
    }
    int shownWidth = glutGet(GLUT_WINDOW_WIDTH);
    int shownHeight = glutGet(GLUT_WINDOW_HEIGHT);
    if (shownWidth != width || shownHeight != height) {
        error = "the window manager made the window " + std::to_string(shownWidth) + "x" +
                std::to_string(shownHeight) + "; the check needs " + std::to_string(width) + "x" +
                std::to_string(height);
        return false;
    }
    return true;
}

bool readWindowPicture(int width, int height, std::vector<unsigned char> &rgb, std::string &error) {
    clearGlErrors();
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    glReadBuffer(GL_BACK);
    if (samples > 1 && !resolveIntoFramebuffer(width, height, error)) {
        return false;
    }
    std::size_t row = static_cast<std::size_t>(width) * 3;
    std::size_t rows = static_cast<std::size_t>(height);
    std::vector<unsigned char> bottomUp(row * rows);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    if (const char *failure = takeGlError()) {
        error = std::string("reading the window's back buffer failed with ") + failure;
        return false;
    }
    rgb = packedPixels(readBackView(bottomUp.data(), width, height, 3, false), 3);
    return true;
}

void presentWindowPicture() {
    auto swap = reinterpret_cast<void (*)()>(dlsym(RTLD_NEXT, "glutSwapBuffers"));
    if (swap != nullptr) {
        swap();
    }
    // Ends the window's GL work before the verdict: zink on lavapipe still
    // compiles on its own threads after a swap. The process then ends without
    // running the driver's and freeglut's exit handlers (see main).
    glFinish();
}
