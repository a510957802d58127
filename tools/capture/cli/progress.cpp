// One self-updating line on standard error: "\r", the text, then "erase to the
// end of the line", written with a single write(2) so that no half line is
// ever on the terminal; cleared the same way, also from a signal handler.
// Where the terminal takes no escape sequences (TERM dumb, empty or unset)
// spaces cover what the line before left, and the clearing is "\r", spaces,
// "\r".
#include "cli/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "output/write_all.h"

namespace {

using Clock = std::chrono::steady_clock;

const char clearSequence[] = "\r\033[K";

// Shared with the signal handler, hence lock-free atomics.
std::atomic<bool> lineShown{false};
std::atomic<bool> lineBarred{false};
std::atomic<bool> lineWriting{false};
static_assert(std::atomic<bool>::is_always_lock_free, "used from signal handlers");

bool enabled = false;
bool everDrawn = false;
long totalFrames = 0;
long framesDone = 0;
Clock::time_point started;
Clock::time_point lastDrawn;
Clock::duration quietStart = std::chrono::seconds(1);

// A terminal that refuses the line is left as it is.
void writeLine(const char *text, std::size_t length) {
    static_cast<void>(writeAll(STDERR_FILENO, text, length));
}

int terminalColumns() {
    struct winsize size = {};
    int columns = ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
    // A terminal that cannot say its width is taken to be 80 wide, so the
    // line never wraps and "\r" always finds its start.
    return columns > 0 ? columns : 80;
}

// The plain form's clearing text, as long as the widest line drawn; filled
// before each line is written, so the handler always finds it whole.
bool plainLine = false;
const std::size_t plainWidthLimit = 512;
char plainClear[plainWidthLimit + 2];
std::atomic<std::size_t> plainClearLength{0};
std::size_t plainWidth = 0;

// TERM names a terminal that obeys "erase to the end of the line".
bool terminalTakesEscapes() {
    const char *term = std::getenv("TERM");
    return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

// The clearing sequence of the line shown: for the signal handler.
void writeClear() {
    if (plainLine) {
        writeLine(plainClear, plainClearLength.load());
    } else {
        writeLine(clearSequence, sizeof clearSequence - 1);
    }
}

// The plain line: the text, then spaces over what is left of a longer line.
std::string plainText(const std::string &text) {
    std::size_t width = text.size() < plainWidthLimit ? text.size() : plainWidthLimit;
    std::string line = "\r" + text.substr(0, width);
    if (plainWidth > width) {
        line.append(plainWidth - width, ' ');
    }
    if (width > plainWidth) {
        plainWidth = width;
        plainClear[0] = '\r';
        std::memset(plainClear + 1, ' ', plainWidth);
        plainClear[plainWidth + 1] = '\r';
        plainClearLength.store(plainWidth + 2);
    }
    return line;
}

// m:ss, or h:mm:ss from an hour on.
std::string clockText(double seconds) {
    long whole = seconds < 0 ? 0 : std::lround(seconds);
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    }
    return text;
}

void drawLine(double elapsed) {
    std::string text = progressText(framesDone, totalFrames, elapsed, terminalColumns());
    std::string line = plainLine ? plainText(text) : "\r" + text + "\033[K";
    // Shown before the write: a signal arriving during it clears what it wrote.
    lineShown.store(true);
    lineWriting.store(true);
    if (!lineBarred.load()) {
        everDrawn = true;
        writeLine(line.data(), line.size());
    }
    lineWriting.store(false);
    // A handler that ran between the check and the write has cleared already;
    // the line it could not see goes too.
    if (lineBarred.load()) {
        writeClear();
    }
}

}  // namespace

std::string progressText(long done, long total, double elapsedSeconds, int columns) {
    char counts[64];
    std::snprintf(counts, sizeof counts, "logo-capture: %ld of %ld frames", done, total);
    std::string text = std::string(counts) + ", " + clockText(elapsedSeconds) + " elapsed";
    if (done > 0 && done < total) {
        double left =
            elapsedSeconds / static_cast<double>(done) * static_cast<double>(total - done);
        text += ", about " + clockText(left) + " left";
    }
    if (columns > 0 && text.size() >= static_cast<std::size_t>(columns)) {
        text.resize(static_cast<std::size_t>(columns - 1));
    }
    return text;
}

void startProgress(long total, bool wanted) {
    // The tests shorten the quiet first second so that short runs show the line.
    const char *after = std::getenv("LOGO_CAPTURE_PROGRESS_AFTER");
    char *end = nullptr;
    double seconds = after != nullptr ? std::strtod(after, &end) : 1.0;
    if (after != nullptr &&
        (end == after || *end != '\0' || !(seconds >= 0.0 && seconds <= 60.0))) {
        seconds = 1.0;
    }
    quietStart =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    enabled = wanted && isatty(STDERR_FILENO) == 1;
    plainLine = !terminalTakesEscapes();
    totalFrames = total;
    framesDone = 0;
    started = Clock::now();
    lastDrawn = started;
}

void frameDone() {
    ++framesDone;
    if (!enabled || framesDone >= totalFrames) {
        return;  // the last frame ends the work: the line is about to go
    }
    Clock::time_point now = Clock::now();
    if (now - started < quietStart ||
        (everDrawn && now - lastDrawn < std::chrono::milliseconds(100))) {
        return;
    }
    lastDrawn = now;
    drawLine(std::chrono::duration<double>(now - started).count());
}

void endProgress() {
    if (everDrawn) {
        writeClear();
    }
    lineShown.store(false);
    everDrawn = false;
    enabled = false;
}

void clearProgressLine() {
    int savedErrno = errno;  // the interrupted code may be about to read it
    lineBarred.store(true);
    // A line being written on another thread is let finish first, for at most
    // 2 ms: on the drawing thread itself the write never resumes.
    for (int wait = 0; wait < 20 && lineWriting.load(); ++wait) {
        struct timespec pause = {0, 100000};
        nanosleep(&pause, nullptr);
    }
    if (lineShown.exchange(false)) {
        writeClear();
    }
    errno = savedErrno;
}
