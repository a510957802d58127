// The progress line of logo-capture: frames done of the total, time elapsed and
// an estimate of what remains, redrawn in place on standard error while a long
// run lasts. Started and ended by main, advanced where a frame is done; the
// signal handlers call clearProgressLine.
#pragma once

#include <string>

// Starts counting towards total frames. A line is drawn only when wanted (no
// --quiet) and standard error is a terminal, and only once the work has lasted
// about a second, so short runs stay silent (LOGO_CAPTURE_PROGRESS_AFTER, in
// seconds, changes that second; the tests set it).
void startProgress(long total, bool wanted);

// One more frame done. Redraws the line at most ten times a second. Called by
// one thread at a time.
void frameDone();

// Removes the line, on success and on failure alike, so that whatever is
// printed next starts at the beginning of an empty line.
void endProgress();

// Removes the line if one is shown and draws none after it. Async-signal-safe
// (atomics, nanosleep and write(2) only), for the handlers of interrupting
// signals, on whichever thread they run.
void clearProgressLine();

// The text of the line, without the control characters that redraw it, cut to
// fit in columns (0: no limit) less one, so the terminal never wraps it.
std::string progressText(long done, long total, double elapsedSeconds, int columns);
