// The limit of the frame benchmark: the program's window request and one-time
// rendering state, with a frame that replays the assembled frame's recorded
// call stream from literals (replay_frame.h). Built and run only by the benchmarks.
#include "app/callbacks.h"
#include "app/startup.h"
#include "bench_window.h"
#include "opengl.h"
#include "replay_frame.h"

int main(int argc, char **argv) {
    openBenchWindow(&argc, argv);
    glutDisplayFunc(replayFrame);
    glutKeyboardFunc(benchKeyboard);
    // The program's own reshape and one-time state, so the replayed frame meets
    // the same viewport, light and rendering switches as the program's frame.
    glutReshapeFunc(reshape);
    glutIdleFunc(benchIdle);
    initGraphics();
    glutSwapBuffers();
    glutMainLoop();
    return 0;
}
