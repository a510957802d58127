// The one look the program takes at its OpenGL context: whether it accepted the
// fixed-function state that initGraphics set. Called by main before the first
// swap; logo-capture names the GL errors and refuses a context with the same
// words and the same function.
#pragma once

#include <cstddef>

// The name of an OpenGL 1.1 error code ("GL_INVALID_OPERATION"), or "an unknown
// OpenGL error"; the code is a GLenum, taken as unsigned int to keep GL out of here.
const char *glErrorName(unsigned int error);
// glGetString(name) (GL_VERSION, GL_RENDERER), or "unknown" where the context gives none.
const char *contextText(unsigned int name);

// The one line (without the program's name or a line end) that says why a
// context whose set-up raised the named error cannot draw the logo, written
// into line, cut at size - 1 characters.
void describeFixedFunctionRefusal(const char *errorName, char *line, std::size_t size);

// Returns when the context raised no error; otherwise says in one line on
// standard error (on Windows also in a message box) why the logo cannot be
// drawn, and ends the process with status 1. On Windows it first requires that
// a context is current at all (requireWindowContext).
void requireFixedFunction();
