// Scene composition, run once per frame after the view is set.
#include "app/scene.h"

#include "app/animation.h"
#include "app/scatter.h"
#include "geometry/bowl.h"
#include "geometry/letter_g.h"
#include "geometry/letter_l.h"
#include "geometry/letter_o.h"
#include "geometry/swoosh.h"
#include "opengl.h"

float materialDiffuse[4] = {0.425f, 0.57f, 0.664f, 1.0f};
float materialAmbient[4] = {0.425f, 0.57f, 0.664f, 1.0f};
float materialSpecular[4] = {0.174f, 0.174f, 0.174f, 1.0f};

void setMaterial() {
    glMaterialfv(GL_FRONT, GL_DIFFUSE, materialDiffuse);
    glMaterialfv(GL_FRONT, GL_AMBIENT, materialAmbient);
    glMaterialfv(GL_FRONT, GL_SPECULAR, materialSpecular);
    glMaterialf(GL_FRONT, GL_SHININESS, 35.0f);
}

void drawScene() {
    setMaterial();
    glEnable(GL_CULL_FACE);
    // Each translation is relative to the previous slot; nothing saves the chain.
    glTranslatef(-2.8f, 0.0f, 0.0f);
    drawPiece(0);
    glTranslatef(-12.0f, 4.3f, 0.0f);
    drawPiece(1);
    glTranslatef(7.3f, 0.0f, 0.0f);
    drawPiece(2);
    glTranslatef(5.4f, 0.0f, 0.0f);
    drawPiece(3);
    glTranslatef(5.4f, 0.0f, 0.0f);
    drawPiece(4);
    glTranslatef(7.4f, 0.0f, 0.0f);
    drawPiece(5);
    glTranslatef(6.8f, 0.0f, 0.0f);
    drawPiece(6);
}

void drawPiece(int piece) {
    double scale = static_cast<double>(explosion);
    const float *offset = pieceOffset[piece];
    const float *axis = pieceAxis[piece];
    glPushMatrix();
    glTranslatef(static_cast<float>(scale * static_cast<double>(offset[0])),
                 static_cast<float>(scale * static_cast<double>(offset[1])),
                 static_cast<float>(scale * static_cast<double>(offset[2])));
    // Only the angle shrinks; the axis goes on unscaled and unnormalised.
    glRotatef(static_cast<float>(scale * static_cast<double>(pieceAngle[piece])), axis[0], axis[1],
              axis[2]);
    switch (piece) {
        case 0: drawSwoosh(); break;
        case 1: drawLetterO(); break;
        case 2: drawLetterP(); break;
        case 3: drawLetterE(); break;
        case 4: drawLetterN(); break;
        case 5: drawLetterG(); break;
        default: drawLetterL(); break;
    }
    glPopMatrix();
}
