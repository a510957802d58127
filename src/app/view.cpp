// A fixed 4:3 frustum that does not follow the window, a camera shifted up by
// 1.5, and the scene 45 units away, turning two revolutions as explosion falls.
#include "app/view.h"

#include "app/animation.h"
#include "opengl.h"

void setView() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.1333, 0.1333, -0.1, 0.1, 0.2, 150.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0.0, 1.5, 2.0, 0.0, 1.5, 0.0, 0.0, 1.0, 0.0);
    glTranslatef(0.0f, -8.0f, -45.0f);
    glRotatef(static_cast<float>(static_cast<double>(explosion) * -720.0), 0.0f, 1.0f, 0.0f);
}
