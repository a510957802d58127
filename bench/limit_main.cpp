// The limit of the frame benchmark: the program's window request and one-time
// rendering state, with a frame that replays the assembled frame's recorded
// call stream from literals (replay_frame.h). Built and run only by the benchmarks.
#include "app/callbacks.h"
#include "app/startup.h"
#include "opengl.h"
#include "replay_frame.h"

#include <cstdlib>

namespace {

void limitIdle() { glutPostRedisplay(); }

void limitKeyboard(unsigned char key, int, int) {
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
    glutDisplayFunc(replayFrame);
    glutKeyboardFunc(limitKeyboard);
    // The program's own reshape and one-time state, so the replayed frame meets
    // the same viewport, light and rendering switches as the program's frame.
    glutReshapeFunc(reshape);
    glutIdleFunc(limitIdle);
    initGraphics();
    glutSwapBuffers();
    glutMainLoop();
    return 0;
}
