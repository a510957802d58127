// What each kind of run writes once the renderer is started: one picture, a
// numbered PNG sequence put in place as a set, or the flight as one GIF,
// WebP, MP4 or WebM file; each ends with the file in place or the earlier files as they
// were. Used by main.
#pragma once

#include <string>

#include "cli/options.h"
#include "flight_drawing.h"

// The picture after --step N, to a file or standard output.
[[nodiscard]] bool captureSingle(const CaptureOptions &options, std::string &error);

// The frames of --steps, each to its numbered file, all or none.
[[nodiscard]] bool captureSequence(const CaptureOptions &options, const RunPlan &plan,
                                   Drawing &drawing, std::string &error);

// The whole flight of --animate as one GIF, WebP, MP4 or WebM file.
[[nodiscard]] bool captureAnimation(const CaptureOptions &options, const RunPlan &plan,
                                    Drawing &drawing, std::string &error);
