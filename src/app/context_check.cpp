// A context without fixed-function GL (a core-only one, say) refuses every call
// of initGraphics and would show a black window forever, silently. One error
// query after the set-up tells it apart from a context that can draw the logo.
#include "app/context_check.h"

#include <cstdio>
#include <cstdlib>

#include "opengl.h"

#if defined(_WIN32)
#include "app/windows_failure.h"
#endif

const char *glErrorName(unsigned int error) {
    switch (error) {
        case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
        case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
        case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
        case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
        default: return "an unknown OpenGL error";
    }
}

const char *contextText(unsigned int name) {
    const GLubyte *text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char *>(text) : "unknown";
}

void describeFixedFunctionRefusal(const char *errorName, char *line, std::size_t size) {
    std::snprintf(line, size,
                  "this OpenGL context cannot run fixed-function GL: its set-up failed with %s "
                  "(OpenGL %s, %s); the logo needs a compatibility or legacy context",
                  errorName, contextText(GL_VERSION), contextText(GL_RENDERER));
}

void requireFixedFunction() {
#if defined(_WIN32)
    requireWindowContext();
#endif
    GLenum error = glGetError();
    if (error == GL_NO_ERROR) {
        return;
    }
    // Room for any version and renderer a driver reports; a longer one is cut, never overrun.
    char reason[1024];
    describeFixedFunctionRefusal(glErrorName(error), reason, 1024);
#if defined(_WIN32)
    // A Windows program has no console to read standard error on: the user sees a box.
    failInBox(reason);
#else
    std::fprintf(stderr, "Logo OpenGL: %s\n", reason);
    std::exit(1);
#endif
}
