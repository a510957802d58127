// glFrustum as the program's view calls it, for logo-capture. Where the
// offscreen target draws upside down by the projection (a stack with neither
// GL_MESA_framebuffer_flip_y nor GL_ARB_clip_control), bottom and top change
// places, which turns every vertex upside down on screen; elsewhere the call
// goes on unchanged. Defined in the tool, this symbol takes the program's
// calls, as glut_shim.cpp takes its GLUT calls.
#include <dlfcn.h>

#include "opengl.h"
#include "render/offscreen_target.h"

extern "C" void glFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top,
                          GLdouble zNear, GLdouble zFar) {
    using Frustum = void (*)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
    static auto next = reinterpret_cast<Frustum>(dlsym(RTLD_NEXT, "glFrustum"));
    if (offscreenProjectionTurned()) {
        next(left, right, top, bottom, zNear, zFar);
    } else {
        next(left, right, bottom, top, zNear, zFar);
    }
}
