// The command line of logo-capture: what to render (one step, a range of steps
// or the whole flight), after how many restarts, at which size, on which
// background, and where to; or the check of the GL stack against the
// reference. Parsed strictly by parseOptions; used by main and every run.
#pragma once

#include <string>

#include "app/animation.h"
#include "output/run_files.h"
#include "render/background.h"

enum class CaptureMode { single, sequence, animation, check };

// What --animate writes, chosen by the extension of --out (output_formats
// has a row for each).
enum class AnimationFormat { gif, webp, apng, mp4, webm };

// The window's size: the pictures' default and the check's reference.
const int defaultWidth = 300;
const int defaultHeight = 225;

struct CaptureOptions {
    CaptureMode mode = CaptureMode::single;
    long step = flightSteps;  // single: idle steps before the picture
    long firstStep = 0;       // sequence: A, B and S of --steps A:B[:S]
    long lastStep = 0;
    long stepStride = 1;
    long restarts = 0;  // space presses before the flight that is shown
    int width = defaultWidth;
    int height = defaultHeight;
    BackgroundKind background = BackgroundKind::black;
    unsigned char backgroundColour[3] = {0, 0, 0};  // for BackgroundKind::colour
    bool verbose = false;
    bool quiet = false;
    bool window = false;                            // check: through a real window on $DISPLAY
    AnimationFormat format = AnimationFormat::gif;  // animation: the kind of file
    // WebP: lossy at 0 to 100, -1 lossless; video: 0 to 100, the format's
    // default once parsed.
    int quality = -1;
    bool dither = false;  // animation to GIF: an ordered dither over the palette
    // --animate: 0 (fastest) to 9 (smallest files), the format's default once parsed.
    int effort = -1;
    int holdMilliseconds = 1500;  // animation: the last frame's time, 0 to 60000
    int plays = 0;                // animation to GIF, WebP or APNG: 0 for ever
    int framesPerSecond = 50;     // animation to video: 25, 30, 50 or 60
    long long maxBytes = 0;       // animation: the file's most bytes, 0 for no bound
    long waitSeconds = -1;        // for the directory's lock; -1 as long as it takes
    long long memory = 0;         // --memory: the run's memory budget in bytes, 0 for the system's
    // A .png file, "-" (standard output), a directory, or a .gif, .webp, .mp4 or .webm file; for
    // the check, the difference picture, empty for the default name.
    std::string out;
};

// The most files one --steps run may write: as many as a run can list for
// removal on an interruption.
const long maxSequenceFiles = maxRunFiles;

enum class ParseResult { run, help, version, usageError };

// Fills options from argv (argc entries, argv[0] the program's name); on
// usageError, error holds one line saying why. Callable more than once.
[[nodiscard]] ParseResult parseOptions(int argc, char **argv, CaptureOptions &options,
                                       std::string &error);

// Whether the run writes an MP4 or WebM video, the only kind of run that
// needs the video libraries.
bool writesVideo(const CaptureOptions &options);

// Whether the file name at the end of path is something more than suffix and
// ends with it, in any case: "logo.PNG" does, ".png" and "dir/.png" do not.
bool hasFileSuffix(const std::string &path, const char *suffix);

// The text printed by --help, made from the option table.
std::string usageText();
