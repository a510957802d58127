// The offscreen framebuffer the scene is drawn into: a 4-sample RGBA8 colour
// buffer with a depth buffer, like the window's visual (fewer samples where
// the stack grants fewer), resolved into a single-sample buffer and read
// straight into the caller's memory. Used by the runs, the drawing and the
// stack check.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The samples of the window's multisampled visual.
const int windowSamples = 4;

// How opening the target ended; every end but opened comes with a one-line
// reason.
enum class TargetOpening {
    opened,
    sizeRefused,  // more than the stack holds; the reason names the largest of that shape it can
    failed,
};

// Creates and binds the multisampled framebuffer of width by height. Needs a
// current context.
[[nodiscard]] TargetOpening openOffscreenTarget(int width, int height, std::string &error);

// The samples per pixel the target has: the window's 4, or the most the stack
// grants (GL_MAX_SAMPLES), 0 when that is a single one.
int offscreenSamples();

// Whether the picture is drawn upside down by the projection: on a stack with
// neither GL_MESA_framebuffer_flip_y nor GL_ARB_clip_control, so that its
// edges are sampled as the window's are. The program's glFrustum then swaps
// bottom and top (upside_down_projection.cpp).
bool offscreenProjectionTurned();

// Leaves the target: the default framebuffer bound, the projection as the
// program sets it. For a check that goes on to draw in a window.
void leaveOffscreenTarget();

// Bytes of one read-back picture: width * height * 4 (RGBA).
std::size_t offscreenPictureBytes();

// Whether read-back rows start at the top of the picture (drawn with the
// upper-left clip origin) rather than at the bottom, as GL stores them.
bool offscreenRowsFromTop();

// Resolves the drawn frame's samples and reads them into rgba:
// offscreenPictureBytes() bytes, rows in the order offscreenRowsFromTop tells.
[[nodiscard]] bool readOffscreenFrame(unsigned char *rgba, std::string &error);

// One picture at once: resolves the samples and reads the picture: width * height * channels bytes
// (3: RGB, 4: RGBA), rows from the top, as an image file stores them.
[[nodiscard]] bool readOffscreenPicture(std::vector<unsigned char> &pixels, int channels,
                                        std::string &error);
