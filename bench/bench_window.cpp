// The reference programs' window request and their two trivial callbacks.
#include "bench_window.h"

#include <cstdlib>

#include "opengl.h"

void openBenchWindow(int *argc, char **argv) {
    glutInit(argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH | GLUT_MULTISAMPLE);
    glutInitWindowPosition(200, 0);
    glutInitWindowSize(300, 225);
    glutCreateWindow("Logo OpenGL");
}

void benchKeyboard(unsigned char key, int, int) {
    if (key == 27) {
        std::exit(0);
    }
}

void benchIdle() { glutPostRedisplay(); }
