// Thin GLUT callbacks; the work lives in the view and scene units.
#include "app/callbacks.h"

#include "app/scene.h"
#include "app/view.h"
#include "opengl.h"

namespace {

// View, scene, flush, swap.
void renderFrame() {
    setView();
    drawScene();
    glFlush();
    glutSwapBuffers();
}

}  // namespace

void display() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    renderFrame();
}

void reshape(int width, int height) {
    glMatrixMode(GL_MODELVIEW);
    glViewport(0, 0, width, height);
    glLoadIdentity();
    setView();
}

void special(int, int, int) {}
