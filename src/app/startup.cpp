// Start-up state, set once with the window's context current.
#include "app/startup.h"

#include "geometry/bowl.h"
#include "geometry/letter_g.h"
#include "geometry/letter_o.h"
#include "geometry/swoosh.h"
#include "opengl.h"

namespace {

// w = 0: a directional light shining from (1, 1, 1).
const float lightPosition[4] = {1.0f, 1.0f, 1.0f, 0.0f};
const float lightAmbient[4] = {0.3f, 0.3f, 0.3f, 1.0f};
const float lightDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};

}  // namespace

void initGraphics() {
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    // Given while the model-view matrix is still the identity, so the light is
    // fixed relative to the viewer while the scene spins beneath it.
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glLightfv(GL_LIGHT0, GL_AMBIENT, lightAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, lightDiffuse);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glColor3f(1.0f, 1.0f, 1.0f);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // The mesh normals are not of unit length.
    glEnable(GL_NORMALIZE);
    buildGeometry();
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
}

void buildGeometry() {
    buildLetterO();
    buildBowl();
    buildSwoosh();
    buildLetterG();
}
