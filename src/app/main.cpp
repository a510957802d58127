// Entry of the program: opens the window, registers the callbacks, scatters the
// pieces, sets the rendering state, makes sure the context accepted it and
// hands control to the GLUT main loop.
#include "app/animation.h"
#include "app/callbacks.h"
#include "app/context_check.h"
#include "app/scatter.h"
#include "app/startup.h"
#include "app/window.h"
#include "opengl.h"
#if defined(_WIN32)
#include "app/windows_failure.h"
#endif

int main(int argc, char **argv) {
#if defined(_WIN32)
    // Before glutInit, whose own errors end the process.
    showFailuresInBoxes();
#endif
    // freeglut needs its initialisation before any window exists.
    glutInit(&argc, argv);
    openWindow();
    glutDisplayFunc(display);
    glutKeyboardFunc(keyboard);
    glutSpecialFunc(special);
    glutReshapeFunc(reshape);
    glutIdleFunc(idle);
    scatterPieces();
    initGraphics();
    requireFixedFunction();
    glutSwapBuffers();
    glutMainLoop();
    return 0;
}
