// The command line of logo-capture: what to render (one step, a range of steps
// or the whole flight), after how many restarts, at which size, and where to.
// Parsed strictly by parseOptions; used by main.
#pragma once

#include <string>

enum class CaptureMode { single, sequence, animation };

struct CaptureOptions {
    CaptureMode mode = CaptureMode::single;
    long step = 237;     // single: idle steps before the picture
    long firstStep = 0;  // sequence: A, B and S of --steps A:B[:S]
    long lastStep = 0;
    long stepStride = 1;
    long restarts = 0;  // space presses before the flight that is shown
    int width = 300;
    int height = 225;
    std::string out;  // a .png file, a directory, or a .gif file
};

enum class ParseResult { run, help, usageError };

// Fills options from argv; on usageError, error holds one line saying why.
ParseResult parseOptions(int argc, const char *const *argv, CaptureOptions &options,
                         std::string &error);

// The text printed by --help.
const char *usageText();
