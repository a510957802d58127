// glGetError returns one recorded error per call and may hold several; a
// lost context returns GL_CONTEXT_LOST for ever, hence the bounded loop.
#include "render/gl_errors.h"

#include "app/context_check.h"

#define GL_GLEXT_LEGACY
#include <GL/gl.h>
#include <GL/glext.h>

namespace {

// The program's names, and the one error that only framebuffer objects raise.
const char *errorName(GLenum code) {
    return code == GL_INVALID_FRAMEBUFFER_OPERATION ? "GL_INVALID_FRAMEBUFFER_OPERATION"
                                                    : glErrorName(code);
}

}  // namespace

void clearGlErrors() { takeGlError(); }

const char *takeGlError() {
    GLenum first = glGetError();
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    return first == GL_NO_ERROR ? nullptr : errorName(first);
}
