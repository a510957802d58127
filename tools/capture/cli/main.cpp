// logo-capture: renders the program's scene offscreen with the program's own
// start-up, animation step, scatter and drawing, and writes it as one PNG, a
// numbered PNG sequence, an animated GIF or WebP or a video; or, with --check,
// judges the GL stack against the reference picture. Run by users, scripts and tests.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>
#include <system_error>

#include "app/context_check.h"
#include "byte_budget.h"
#include "capture_runs.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "environment_switches.h"
#include "file_names.h"
#include "flight_drawing.h"
#include "messages.h"
#include "opengl.h"
#include "output/atomic_file.h"
#include "output/directory_commit.h"
#include "output/run_files.h"
#include "output/standard_output.h"
#include "output/video_libraries.h"
#include "render/egl_context.h"
#include "resource_limits.h"
#include "run_budget.h"
#include "stack_check.h"

namespace {

int fail(int status, const std::string &message) {
    reportLine(message);
    return status;
}

// --help and --version: text on standard output, which may be full or closed.
int printText(const std::string &text) {
    std::string error;
    return writeStandardOutput(text.data(), text.size(), "the text", error) ? 0 : fail(1, error);
}

int printVersion(const CaptureOptions &options) {
    std::string text = "logo-capture " LOGO_VERSION "\n";
    if (options.verbose) {
        std::string error;
        if (!openSurfacelessContext(error)) {
            return fail(1, error);
        }
        text += std::string("GL renderer: ") + contextText(GL_RENDERER) + "\n";
    }
    return printText(text);
}

bool isDirectory(const std::string &path) {
    struct stat info = {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Everything after the command line: checks, the renderer and the pictures.
// Returns the exit status.
int runCapture(const CaptureOptions &options) {
    std::string error;
    if (options.mode == CaptureMode::sequence && !isDirectory(options.out)) {
        return fail(2, "--out for --steps must name an existing directory, not '" + options.out +
                           "' (make it first: mkdir)");
    }
    if (options.out == "-" && standardOutputIsTerminal()) {
        return fail(1, "standard output is a terminal, which takes no PNG picture; "
                       "send it to a file or a pipe");
    }
    // Before anything is made or drawn: a run that cannot fit its memory
    // leaves no trace.
    RunPlan plan;
    if (!planForOptions(options, plan, error)) {
        return fail(1, error);
    }
    // Before the targets' check, which makes and removes a probe file, so a
    // missing library leaves the directory as it was.
    if (writesVideo(options) && !loadVideoLibraries(error)) {
        return fail(1, error);
    }
    if (!checkTargets(targetsOf(options), error)) {
        return fail(1, error);
    }
    Drawing drawing;
    if (int status = startRenderer(options, plan, drawing, error)) {
        return fail(status, error);
    }
    bool ok = options.mode == CaptureMode::sequence ? captureSequence(options, plan, drawing, error)
              : options.mode == CaptureMode::animation
                  ? captureAnimation(options, plan, drawing, error)
                  : captureSingle(options, error);
    return ok ? 0 : fail(1, error);
}

// What an interrupting signal leaves: no progress line, no tries of --max-bytes.
void interrupted() {
    clearProgressLine();
    removeBudgetFiles();
}

}  // namespace

int main(int argc, char **argv) {
    CaptureOptions options;
    std::string error;
    ParseResult parsed = parseOptions(argc, argv, options, error);
    if (parsed == ParseResult::help) {
        return printText(usageText());
    }
    if (parsed == ParseResult::version) {
        return printVersion(options);
    }
    if (parsed == ParseResult::usageError) {
        return fail(2, error);
    }
    if (!checkEnvironment(error)) {
        return fail(2, error);
    }
    installCleanupHandlers(interrupted);
    LockWait wait;
    wait.seconds = static_cast<double>(options.waitSeconds);
    wait.notice = reportLine;
    setCommitWait(wait);
    try {
        if (options.mode == CaptureMode::check) {
            // The exit status is the verdict's: once the line is out and the
            // difference picture in its place, nothing is left to clean up, and a
            // driver that crashes in its exit handlers (zink on lavapipe, closing
            // freeglut's display) must not turn the verdict into a crash.
            int status = checkDriverLimits(1, 0, error) ? runStackCheck(options) : fail(1, error);
            std::fflush(stdout);
            std::fflush(stderr);
            _exit(status);
        }
        return options.maxBytes > 0 ? fitToBudget(options, runCapture) : runCapture(options);
    } catch (const std::bad_alloc &) {
        // The pictures' buffers are as large as the size asked for.
        removeTemporaries();
        return fail(1, "not enough memory for pictures of " + std::to_string(options.width) + "x" +
                           std::to_string(options.height));
    } catch (const std::system_error &refused) {
        // A thread the system would not start, under a process limit.
        removeTemporaries();
        return fail(1, std::string("cannot start a thread: ") + refused.code().message());
    }
}
