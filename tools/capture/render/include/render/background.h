// The background the scene is drawn on: the window's black, a colour, or
// clear, in which case the pictures carry alpha. Used by the command line's
// options, runs and drawing.
#pragma once

#include <cstddef>

enum class BackgroundKind { black, transparent, colour };

// Sets the clear colour for the chosen background, colour's RGB levels for
// BackgroundKind::colour; black leaves the program's own clear colour as it
// is.
void applyBackground(BackgroundKind kind, const unsigned char (&colour)[3]);

// 4 for a transparent background (RGBA), otherwise 3 (RGB).
int pictureChannels(BackgroundKind kind);

// The resolve averages samples cleared to (0, 0, 0, 0) with opaque ones, so
// an edge pixel's colour comes premultiplied by its coverage; this divides
// the coverage out again, as PNG and GIF store straight colour.
void unpremultiplyAlpha(unsigned char *rgba, std::size_t bytes);
