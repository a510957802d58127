// The floor of the frame benchmark: the program's exact window request with a
// frame of clear, flush and swap only. No program can show a frame for less.
// Built and run only by the benchmarks.
#include "bench_window.h"
#include "opengl.h"

namespace {

void floorFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFlush();
    glutSwapBuffers();
}

}  // namespace

int main(int argc, char **argv) {
    openBenchWindow(&argc, argv);
    glutDisplayFunc(floorFrame);
    glutKeyboardFunc(benchKeyboard);
    glutIdleFunc(benchIdle);
    glutMainLoop();
    return 0;
}
