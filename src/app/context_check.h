// The one look the program takes at its OpenGL context: whether it accepted the
// fixed-function state that initGraphics set. Called by main before the first
// swap; logo-capture names the GL errors and the context it meets with the same words.
#pragma once

// The name of an OpenGL 1.1 error code ("GL_INVALID_OPERATION"), or "an unknown
// OpenGL error"; the code is a GLenum, taken as unsigned int to keep GL out of here.
const char *glErrorName(unsigned int error);
// glGetString(name) (GL_VERSION, GL_RENDERER), or "unknown" where the context gives none.
const char *contextText(unsigned int name);

// Returns when the context raised no error; otherwise says in one line on
// standard error (on Windows also in a message box) why the logo cannot be
// drawn, and ends the process with status 1.
void requireFixedFunction();
