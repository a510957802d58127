// A recording stand-in for the OpenGL, GLU and GLUT entry points the program
// calls. Linked instead of the real libraries, it appends every call with its
// arguments to a log, so a test sees the exact stream the code emits, in order,
// without a display. Pointer arguments are recorded by the values they point to.
#pragma once

#include <string>
#include <vector>

struct GlCall {
    std::string name;          // the entry point, e.g. "glVertex3f"
    std::vector<double> args;  // numeric arguments, enums as their values;
                               // for glLightfv/glMaterialfv: the enums, then the four values
    std::string text;          // the string argument of glutCreateWindow
};

// Every call since the last clearGlCalls(), in order.
const std::vector<GlCall> &glCalls();
void clearGlCalls();

// Callbacks handed to GLUT, kept so a test can drive them as the main loop would.
struct GlutCallbacks {
    void (*display)() = nullptr;
    void (*keyboard)(unsigned char, int, int) = nullptr;
    void (*special)(int, int, int) = nullptr;
    void (*reshape)(int, int) = nullptr;
    void (*idle)() = nullptr;
};
const GlutCallbacks &glutCallbacks();

// Called by the stand-in glutMainLoop when set; the real loop never returns, the
// stand-in returns after the hook (or at once when none is set).
extern void (*mainLoopHook)();

// Called, when set, right after each call has been appended to the log, so a test
// can look at the program's state at the moment of a given call.
extern void (*glCallHook)(const GlCall &call);

// What the stand-in glGetError and glGetString answer (no error and empty
// strings by default; a null string is answered as null), so that a test can
// play a context that refuses the program's calls.
extern unsigned int glErrorAnswer;
extern const char *glVersionAnswer;
extern const char *glRendererAnswer;

// The argument count and vector that the last glutInit received (null before it),
// so code running inside mainLoopHook can hand the process's arguments on.
int *glutInitArgc();
char **glutInitArgv();
