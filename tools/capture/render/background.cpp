// Background colours through the clear colour, which the program's display
// callback clears to before every frame; the scene itself is opaque.
#include "render/background.h"

#include "opengl.h"

void applyBackground(BackgroundKind kind, const unsigned char (&colour)[3]) {
    switch (kind) {
        case BackgroundKind::black: break;
        case BackgroundKind::transparent: glClearColor(0.0f, 0.0f, 0.0f, 0.0f); break;
        case BackgroundKind::colour:
            glClearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 1.0f);
            break;
    }
}

int pictureChannels(BackgroundKind kind) { return kind == BackgroundKind::transparent ? 4 : 3; }

void unpremultiplyAlpha(unsigned char *rgba, std::size_t bytes) {
    for (std::size_t i = 0; i + 3 < bytes; i += 4) {
        unsigned alpha = rgba[i + 3];
        if (alpha == 0 || alpha == 255) {
            continue;
        }
        for (std::size_t c = 0; c < 3; ++c) {
            unsigned straight = (rgba[i + c] * 255u + alpha / 2) / alpha;
            rgba[i + c] = static_cast<unsigned char>(straight > 255 ? 255 : straight);
        }
    }
}
