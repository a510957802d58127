// The files --animate writes, one row per format: the suffixes of --out that
// choose it, the options it takes, its defaults and the sink that writes it
// (the run plan sizes its workers). The option checks, the run and the messages
// all read this table, so a new format is one row here, its sink in output/
// and its encoder in encode/.
#pragma once

#include <memory>
#include <string>

#include "cli/options.h"
#include "cli/run_plan.h"
#include "output/animation_sink.h"

struct AnimationFormatRow {
    AnimationFormat format;
    // The suffixes of --out that choose the format, in any case, the first
    // the one the messages name; unused entries are null.
    const char *suffixes[2];
    bool takesQuality;  // --quality
    bool takesDither;   // --dither
    bool keepsAlpha;    // --background transparent
    bool takesLoop;     // --loop
    bool takesRate;     // --fps
    // Whether the run needs the video libraries, loaded before any file is made.
    bool video;
    // --effort and --quality when the command line gives none (-1: a quality
    // the format does not take, or WebP's lossless frames).
    int (*defaultEffort)(const CaptureOptions &options);
    int defaultQuality;
    // Which of the run plan's measured costs the run takes.
    PlanFormat (*planFormat)(const CaptureOptions &options);
    // The format's sink for the run the options and the plan describe, made
    // once the renderer has started (the GIF fits its palette to frames drawn
    // ahead); null with error set when it cannot be made.
    std::unique_ptr<AnimationSink> (*makeSink)(const CaptureOptions &options, const RunPlan &plan,
                                               std::string &error);
};

// The row whose suffix ends path, or null.
const AnimationFormatRow *animationFormatOf(const std::string &path);

// The row of format.
const AnimationFormatRow &animationFormatRow(AnimationFormat format);

// The suffixes of the rows that pass keep, as a message lists them:
// ".webp, .mp4 or .webm".
std::string animationSuffixes(bool (*keep)(const AnimationFormatRow &row));
