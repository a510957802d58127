// glGetError returns one recorded error per call and may hold several; a
// lost context returns GL_CONTEXT_LOST for ever, hence the bounded loop.
#include "gl_errors.h"

#define GL_GLEXT_LEGACY
#include <GL/gl.h>
#include <GL/glext.h>

namespace {

const char *errorName(GLenum code) {
    switch (code) {
        case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
        case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
        case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
        case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
        case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
        default: return "an unknown OpenGL error";
    }
}

}  // namespace

void clearGlErrors() { takeGlError(); }

const char *takeGlError() {
    GLenum first = glGetError();
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    return first == GL_NO_ERROR ? nullptr : errorName(first);
}
