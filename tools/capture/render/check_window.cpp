// freeglut opens the window and chooses the visual exactly as for the program.
// The program's frame calls glutSwapBuffers, which in logo-capture is the
// shim's no-op; the real swap is looked up behind the shim, and the picture
// is then read from the X server, as the window shows it: a stack that draws
// right but presents wrong is caught too.
#include "render/check_window.h"

#include <dlfcn.h>
#include <unistd.h>

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "app/window.h"
#include "render/gl_errors.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

namespace {

bool shown = false;
// The connection of windowDisplayOpens, held until freeglut opens its own.
Display *probeConnection = nullptr;

void markShown() { shown = true; }

// Seconds a presented picture has to settle in the window.
const int presentSeconds = 2;

void (*windowFailure)(const std::string &why) = nullptr;
// What the window showed before the last swap.
std::vector<unsigned char> shownBeforeSwap;

// freeglut's fatal errors (no display, no visual, no context) come here
// instead of ending the process with freeglut's own line.
void freeglutError(const char *format, va_list arguments) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, arguments);
    if (windowFailure != nullptr) {
        windowFailure(std::string("freeglut: ") + line);
    }
    std::fprintf(stderr, "logo-capture: freeglut: %s\n", line);
    _exit(1);
}

// An X error while reading (a window that is not viewable) is caught here
// instead of ending the process.
int readError = 0;
int noteReadError(Display *, XErrorEvent *event) {
    readError = event->error_code;
    return 0;
}

int channelOf(unsigned long pixel, unsigned long mask) {
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1UL) == 0) {
        ++shift;
    }
    unsigned long top = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255UL / top);
}

// The window's pixels as the X server holds them: what the screen shows.
bool readXImage(Display *display, Window window, int width, int height,
                std::vector<unsigned char> &rgb, std::string &error) {
    readError = 0;
    XErrorHandler previous = XSetErrorHandler(noteReadError);
    XImage *image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (image == nullptr || readError != 0) {
        if (image != nullptr) {
            XDestroyImage(image);
        }
        error = "the X server would not give the window's picture (X error " +
                std::to_string(readError) + ")";
        return false;
    }
    rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    std::size_t at = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            rgb[at++] = static_cast<unsigned char>(channelOf(pixel, image->red_mask));
            rgb[at++] = static_cast<unsigned char>(channelOf(pixel, image->green_mask));
            rgb[at++] = static_cast<unsigned char>(channelOf(pixel, image->blue_mask));
        }
    }
    XDestroyImage(image);
    return true;
}

// The window's ancestor that is a child of the root: the one stacked among
// other clients' windows (a window manager's frame, where there is one).
Window topLevelOf(Display *display, Window window) {
    Window top = window;
    while (true) {
        Window root = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, top, &root, &parent, &children, &count) == 0) {
            return top;
        }
        if (children != nullptr) {
            XFree(children);
        }
        if (parent == root || parent == 0) {
            return top;
        }
        top = parent;
    }
}

// Whether a viewable window stacked above the check's own lies over part of
// it: where it does, the X server gives that window's pixels (or none, with
// no backing store), not the ones drawn.
bool coveredByAnother(Display *display, Window window, int width, int height) {
    readError = 0;
    XErrorHandler previous = XSetErrorHandler(noteReadError);
    Window top = topLevelOf(display, window);
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    int x = 0;
    int y = 0;
    Window child = 0;
    bool covered = false;
    Window screen = DefaultRootWindow(display);
    if (XTranslateCoordinates(display, window, screen, 0, 0, &x, &y, &child) != 0 &&
        XQueryTree(display, screen, &root, &parent, &children, &count) != 0) {
        // Children come bottom first: only those after the check's window lie above it.
        bool above = false;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes other;
            if (children[i] == top) {
                above = true;
            } else if (above && XGetWindowAttributes(display, children[i], &other) != 0 &&
                       other.map_state == IsViewable) {
                int otherWidth = other.width + 2 * other.border_width;
                int otherHeight = other.height + 2 * other.border_width;
                covered = covered || (other.x < x + width && x < other.x + otherWidth &&
                                      other.y < y + height && y < other.y + otherHeight);
            }
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    return covered;
}

// Whether part of the window was uncovered since the last call: the X server
// then sends an Expose for it, and that part shows nothing drawn until the
// next swap.
bool exposedSince(Display *display, Window window) {
    XSync(display, False);
    XEvent event;
    bool exposed = false;
    while (XCheckTypedWindowEvent(display, window, Expose, &event) != 0) {
        exposed = true;
    }
    return exposed;
}

// Seconds a display's server has to answer the connection.
const int displayAnswerSeconds = 5;

// XOpenDisplay waits as long as the server takes to answer, forever on a
// socket that accepts and stays silent; so it runs on a thread of its own,
// left behind if the server says nothing in time (the process ends without
// joining it).
bool openWithin(int seconds, const char *display, std::string &why) {
    auto opened = std::make_shared<std::promise<Display *>>();
    std::future<Display *> connection = opened->get_future();
    std::thread([opened] { opened->set_value(XOpenDisplay(nullptr)); }).detach();
    if (connection.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
        why = std::string("display '") + display + "' did not answer in " +
              std::to_string(seconds) + " s";
        return false;
    }
    probeConnection = connection.get();
    if (probeConnection == nullptr) {
        why = std::string("cannot open display '") + display + "'";
        return false;
    }
    return true;
}

// Whether the display offers what the program's window asks for (GLX, an
// RGBA double-buffered visual with a depth buffer), which freeglut would
// otherwise refuse by ending the process.
bool glxVisualOffered(const char *display, std::string &why) {
    int errorBase = 0;
    int eventBase = 0;
    if (glXQueryExtension(probeConnection, &errorBase, &eventBase) == False) {
        why = std::string("display '") + display + "' has no GLX";
        return false;
    }
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 1, None};
    XVisualInfo *visual =
        glXChooseVisual(probeConnection, DefaultScreen(probeConnection), attributes);
    if (visual == nullptr) {
        why = std::string("display '") + display +
              "' offers no double-buffered RGBA visual with a depth buffer";
        return false;
    }
    XFree(visual);
    return true;
}

}  // namespace

bool windowDisplayOpens(std::string &why) {
    const char *display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        why = "no display: DISPLAY is not set";
        return false;
    }
    // freeglut ends the process where it cannot open the display or find a
    // visual; asked first, the check can still give the offscreen verdict.
    // The connection is held until freeglut has its own: a server whose last
    // client leaves resets itself (Xvfb without -noreset) and refuses the
    // next one meanwhile.
    if (probeConnection == nullptr && !openWithin(displayAnswerSeconds, display, why)) {
        return false;
    }
    return glxVisualOffered(display, why);
}

bool openCheckWindow(int width, int height, std::string &error) {
    const char *display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        error = "--window needs a display, and DISPLAY is not set";
        return false;
    }
    std::string why;
    if (!windowDisplayOpens(why)) {
        error = why;
        return false;
    }
    static int argc = 1;
    static char name[] = "logo-capture";
    static char *argv[] = {name, nullptr};
    glutInitErrorFunc(freeglutError);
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
    Display *display = glXGetCurrentDisplay();
    Window window = glXGetCurrentDrawable();
    if (display == nullptr || window == 0) {
        error = "no window is current to read back";
        return false;
    }
    // A driver may present on a thread of its own, a frame or more after the
    // swap: the picture is taken once it differs from what the window showed
    // before the swap and two reads in a row agree. A window whose picture
    // never changes is judged as it stays.
    std::vector<unsigned char> previous;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(presentSeconds);
    while (true) {
        glFinish();
        XSync(display, False);
        if (!readXImage(display, window, width, height, rgb, error)) {
            return false;
        }
        bool settled = rgb == previous && rgb != shownBeforeSwap;
        if (settled || std::chrono::steady_clock::now() > deadline) {
            break;
        }
        previous = rgb;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Another client's window over the check's, now or since the swap, puts
    // its own pixels in the picture read: what the stack drew is not known.
    if (coveredByAnother(display, window, width, height) || exposedSince(display, window)) {
        error = "another window lay over the check's window while its picture was read";
        return false;
    }
    return true;
}

bool windowChannelsFull(std::string &why) {
    GLint red = 0;
    GLint green = 0;
    GLint blue = 0;
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_GREEN_BITS, &green);
    glGetIntegerv(GL_BLUE_BITS, &blue);
    if (red >= 8 && green >= 8 && blue >= 8) {
        return true;
    }
    why = "the window has " + std::to_string(red) + ", " + std::to_string(green) + " and " +
          std::to_string(blue) + " bits a channel; the references are for 8";
    return false;
}

void presentWindowPicture() {
    std::string ignored;
    Display *display = glXGetCurrentDisplay();
    Window window = glXGetCurrentDrawable();
    // Raised before the swap, so that the swap itself puts the whole picture
    // on the screen: a part uncovered later would show nothing drawn.
    if (display != nullptr && window != 0 &&
        coveredByAnother(display, window, glutGet(GLUT_WINDOW_WIDTH),
                         glutGet(GLUT_WINDOW_HEIGHT))) {
        XRaiseWindow(display, topLevelOf(display, window));
    }
    if (display != nullptr && window != 0) {
        exposedSince(display, window);
    }
    if (display == nullptr || window == 0 ||
        !readXImage(display, window, glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT),
                    shownBeforeSwap, ignored)) {
        shownBeforeSwap.clear();
    }
    auto swap = reinterpret_cast<void (*)()>(dlsym(RTLD_NEXT, "glutSwapBuffers"));
    if (swap != nullptr) {
        swap();
    }
    // Ends the window's GL work before the picture is read: zink on lavapipe
    // still compiles on its own threads after a swap. The process ends
    // without running the driver's and freeglut's exit handlers (see main).
    glFinish();
}

void onWindowFailure(void (*giveUp)(const std::string &why)) { windowFailure = giveUp; }
