// Scene composition, run once per frame after the view is set: the material,
// the chain of slots and each piece's scatter transform around its drawer.
#include "app/scene.h"

#include <iterator>

#include "app/animation.h"
#include "app/scatter.h"
#include "geometry/bowl.h"
#include "geometry/letter_g.h"
#include "geometry/letter_l.h"
#include "geometry/letter_o.h"
#include "geometry/swoosh.h"
#include "opengl.h"

namespace {

const float materialDiffuse[4] = {0.425f, 0.57f, 0.664f, 1.0f};
const float materialAmbient[4] = {0.425f, 0.57f, 0.664f, 1.0f};
const float materialSpecular[4] = {0.174f, 0.174f, 0.174f, 1.0f};

// The pieces by index, in drawing order: the translation from the previous
// piece's slot to this one's, and the drawer.
struct Piece {
    float step[3];
    void (*draw)();
};

const Piece pieces[] = {
    {{-2.8f, 0.0f, 0.0f}, drawSwoosh}, {{-12.0f, 4.3f, 0.0f}, drawLetterO},
    {{7.3f, 0.0f, 0.0f}, drawLetterP}, {{5.4f, 0.0f, 0.0f}, drawLetterE},
    {{5.4f, 0.0f, 0.0f}, drawLetterN}, {{7.4f, 0.0f, 0.0f}, drawLetterG},
    {{6.8f, 0.0f, 0.0f}, drawLetterL},
};
static_assert(std::size(pieces) == pieceCount, "one row per piece");

void setMaterial() {
    glMaterialfv(GL_FRONT, GL_DIFFUSE, materialDiffuse);
    glMaterialfv(GL_FRONT, GL_AMBIENT, materialAmbient);
    glMaterialfv(GL_FRONT, GL_SPECULAR, materialSpecular);
    glMaterialf(GL_FRONT, GL_SHININESS, 35.0f);
}

}  // namespace

void drawScene() {
    setMaterial();
    glEnable(GL_CULL_FACE);
    // Each translation is relative to the previous slot; nothing saves the chain.
    for (int piece = 0; piece < pieceCount; ++piece) {
        const float *step = pieces[piece].step;
        glTranslatef(step[0], step[1], step[2]);
        drawPiece(piece);
    }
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
    pieces[piece].draw();
    glPopMatrix();
}
