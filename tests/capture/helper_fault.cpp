// A preloaded stand-in for eglInitialize that refuses it in every process but
// the one that loaded it first: the tool's drawing helpers, forked from it,
// cannot open their context while the tool opens its own, so the file tests
// see whether a helper's own reason reaches the user. Loaded by
// tests/capture/test_files.py.
#include <EGL/egl.h>
#include <dlfcn.h>
#include <unistd.h>

namespace {

const pid_t loadedBy = getpid();

}  // namespace

extern "C" EGLBoolean eglInitialize(EGLDisplay display, EGLint *major, EGLint *minor) {
    using Initialize = EGLBoolean (*)(EGLDisplay, EGLint *, EGLint *);
    static Initialize real = reinterpret_cast<Initialize>(dlsym(RTLD_NEXT, "eglInitialize"));
    if (getpid() != loadedBy) {
        return EGL_FALSE;
    }
    return real(display, major, minor);
}
