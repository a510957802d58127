// The floor of the frame benchmark: the program's exact window request with a
// frame of clear, flush and swap only. No program can show a frame for less.
// Built and run only by the benchmarks.
#include "opengl.h"

#include <cstdlib>

namespace {

void floorFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFlush();
    glutSwapBuffers();
}

void floorIdle() { glutPostRedisplay(); }

void floorKeyboard(unsigned char key, int, int) {
    if (key == 27) {
        std::exit(0);
    }
}

}  // namespace

int main(int argc, char **argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH | GLUT_MULTISAMPLE);
    glutInitWindowPosition(200, 0);
    glutInitWindowSize(300, 225);
    glutCreateWindow("Logo OpenGL");
    glutDisplayFunc(floorFrame);
    glutKeyboardFunc(floorKeyboard);
    glutIdleFunc(floorIdle);
    glutMainLoop();
    return 0;
}
