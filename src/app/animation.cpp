// The assembly animation: one step per idle call, no time base. Products and
// differences are formed in double precision; the state is stored as floats.
#include "app/animation.h"

#include <cstdlib>

#include "app/scatter.h"
#include "opengl.h"

float explosion = 1.0f;
float explosionRate = 0.0f;

void idle() {
    // The previous rate is subtracted: near the end of a flight this turns negative.
    explosionRate = static_cast<float>(0.05 * static_cast<double>(explosion) -
                                       0.95 * static_cast<double>(explosionRate));
    if (explosion > 0.0f && explosionRate < 0.0003f) {
        explosionRate = 0.0003f;
    }
    if (explosionRate > 0.01f) {
        explosionRate = 0.01f;
    }
    double remaining = static_cast<double>(explosion) - static_cast<double>(explosionRate);
    if (remaining < 0.0) {
        explosion = 0.0f;
        explosionRate = 0.0f;
    } else {
        explosion = static_cast<float>(remaining);
    }
    glutPostRedisplay();
}

void keyboard(unsigned char key, int, int) {
    if (key == 27) {
        std::exit(0);
    }
    if (key == 32) {
        explosion = 1.0f;
        scatterPieces();
    }
}
