// The frame sequence of the program, replayed from its own libraries. A restart
// is the space key's effect; since every flight begins with the rate clamped
// to its upper bound, the flight after a press is the same whatever state the
// press came in, so the presses are made one after another.
#include "render/frame_stepper.h"

#include "app/animation.h"
#include "app/callbacks.h"
#include "app/context_check.h"
#include "app/scatter.h"
#include "app/startup.h"
#include "opengl.h"
#include "render/gl_errors.h"

void startScene(int width, int height) {
    scatterPieces();
    initGraphics();
    reshape(width, height);
}

void pressSpace(long presses) {
    for (long i = 0; i < presses; ++i) {
        keyboard(' ', 0, 0);
    }
}

void stepFlight(long steps) {
    for (long i = 0; i < steps; ++i) {
        if (explosion == 0.0f && explosionRate == 0.0f) {
            return;
        }
        idle();
    }
}

void drawFrame() {
    // The window's own display callback; its swap is the shim's no-op, and
    // glFinish makes the picture complete before it is read back.
    display();
    glFinish();
}

void queueFrame() { display(); }

void drawAhead(long steps) {
    // The idle step changes these two values alone.
    float savedExplosion = explosion;
    float savedRate = explosionRate;
    stepFlight(steps);
    drawFrame();
    explosion = savedExplosion;
    explosionRate = savedRate;
}

bool sceneSetUpAccepted(std::string &error) {
    const char *failure = takeGlError();
    if (failure == nullptr) {
        return true;
    }
    char line[1024];
    describeFixedFunctionRefusal(failure, line, sizeof line);
    error = line;
    return false;
}
