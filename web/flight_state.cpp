// What the page asks the program between frames: whether another idle step
// would change the picture. The idle step is a fixed point once explosion and
// its rate are both zero (an explosion of zero with a rate left over still
// moves on the next step), so a page can stop drawing there until a key.
#include <emscripten.h>

#include "app/animation.h"

extern "C" EMSCRIPTEN_KEEPALIVE int flightAtRest() {
    return explosion == 0.0f && explosionRate == 0.0f;
}
