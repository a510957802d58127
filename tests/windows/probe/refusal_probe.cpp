// A stand-in for the program whose context refuses its set-up, for the Windows
// tests under Wine, where no GL stack refuses fixed-function GL: it opens a
// GLUT window, raises one GL error and hands over to the program's own context
// check, which must show its message box and end with status 1 once the box is
// closed. Built with the Windows build; never installed.
#include "app/context_check.h"
#include "opengl.h"

int main(int argc, char **argv) {
    glutInit(&argc, argv);
    glutCreateWindow("Logo OpenGL refusal probe");
    // No such capability: GL_INVALID_ENUM, as a core context's first refused call raises.
    glEnable(0x1234);
    requireFixedFunction();
    return 0;
}
