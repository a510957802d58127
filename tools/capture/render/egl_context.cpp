// Opens the surfaceless EGL display, binds desktop OpenGL and makes a
// compatibility-profile context current without a surface, so the program's
// fixed-function calls work as they do in its window.
#include "render/egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>

#include "extension_list.h"

namespace {

EGLDisplay openedDisplay = EGL_NO_DISPLAY;

}  // namespace

bool openSurfacelessContext(std::string &error, bool *tooOld) {
    // Client extensions are queried on no display; a failure here means no
    // usable EGL vendor at all.
    const char *clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (clientExtensions == nullptr) {
        error = "no EGL implementation is available";
        return false;
    }
    // GLVND's dispatcher lists no client extension at all when it loaded no
    // vendor library, which is another fault than a vendor without the platform.
    if (*clientExtensions == '\0') {
        const char *files = std::getenv("__EGL_VENDOR_LIBRARY_FILENAMES");
        const char *directories = std::getenv("__EGL_VENDOR_LIBRARY_DIRS");
        error = "EGL found no vendor library (such as Mesa's libEGL_mesa) to load";
        if (files != nullptr || directories != nullptr) {
            error += std::string(" from ") +
                     (files != nullptr ? "__EGL_VENDOR_LIBRARY_FILENAMES=" + std::string(files)
                                       : "__EGL_VENDOR_LIBRARY_DIRS=" + std::string(directories));
        }
        return false;
    }
    if (!listsExtension(clientExtensions, "EGL_MESA_platform_surfaceless") ||
        !listsExtension(clientExtensions, "EGL_EXT_platform_base")) {
        error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
        return false;
    }
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
        error = "EGL lacks eglGetPlatformDisplayEXT";
        return false;
    }
    EGLDisplay display =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE) {
        error = "cannot initialise EGL's surfaceless display";
        return false;
    }
    const char *displayExtensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!listsExtension(displayExtensions, "EGL_KHR_surfaceless_context") ||
        !listsExtension(displayExtensions, "EGL_KHR_create_context")) {
        error = "EGL's surfaceless display cannot make a context current without a surface";
        return false;
    }
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
        error = "EGL cannot bind desktop OpenGL";
        return false;
    }
    // The colour and depth formats live in the framebuffer object; the config
    // only has to admit desktop OpenGL. Surfaceless configs are pbuffer configs,
    // and the default surface type (window) would match none of them.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (eglChooseConfig(display, configAttributes, &config, 1, &configCount) != EGL_TRUE ||
        configCount < 1) {
        error = "EGL offers no configuration for desktop OpenGL";
        return false;
    }
    // Immediate mode, the matrix stack and the fixed lighting need the
    // compatibility profile; framebuffer objects need 3.0.
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        3,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        0,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                        EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        if (tooOld != nullptr) {
            *tooOld = true;
        }
        error = "EGL cannot create an OpenGL 3.0 compatibility-profile context";
        return false;
    }
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE) {
        error = "EGL cannot make the context current without a surface";
        return false;
    }
    openedDisplay = display;
    return true;
}

void releaseSurfacelessContext() {
    if (openedDisplay != EGL_NO_DISPLAY) {
        eglMakeCurrent(openedDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
}
