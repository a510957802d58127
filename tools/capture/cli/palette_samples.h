// The GIF's one palette, fitted to frames of the flight drawn ahead: its
// start, its end and evenly between. Used by the GIF's row of the format table.
#pragma once

#include <string>

#include "cli/options.h"
#include "encode/gif_encoder.h"

// Needs the renderer started; leaves the flight where it was.
[[nodiscard]] bool choosePalette(const CaptureOptions &options, GifPalette &palette,
                                 std::string &error);
