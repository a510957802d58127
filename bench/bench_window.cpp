// The reference programs' window request and their two trivial callbacks.
#include "bench_window.h"

#include <cstdlib>

#include "app/window.h"
#include "opengl.h"

void openBenchWindow(int *argc, char **argv) {
    glutInit(argc, argv);
    openWindow();
}

void benchKeyboard(unsigned char key, int, int) {
    if (key == 27) {
        std::exit(0);
    }
}

void benchIdle() { glutPostRedisplay(); }
