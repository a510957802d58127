// Each try runs in a child forked before this process has a GL context or a
// thread, so it draws, plans its processes and memory and writes its file
// exactly as a run of its own would; the frames are drawn again for every
// try rather than kept, which would hold the whole flight in memory. The
// tries' files live in a directory of this process's own (mode 0700) under
// /tmp, removed at the end and by the interrupting signals' handler.
#include "byte_budget.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "cli/output_formats.h"
#include "file_names.h"
#include "messages.h"
#include "output/atomic_file.h"

namespace {

// The narrowest try of the size ladder (or the asked width, when narrower).
const int leastWidth = 16;

// The private directory and its two files, as the signal handler needs them:
// plain character arrays, empty when there is none.
char directory[64] = {};
char tryPath[96] = {};
char bestPath[96] = {};
volatile pid_t runningTry = 0;

// Runs body in a child and returns its exit status; a child ended by a
// signal is a failure said in one line.
int inChild(const std::function<int()> &body) {
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        reportLine(std::string("cannot start a try of --max-bytes: ") + std::strerror(errno));
        return 1;
    }
    if (pid == 0) {
        // The try is this process's alone: its own signals remove its own
        // temporaries, not the search's directory, and it ends with the search.
        directory[0] = '\0';
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        int status = getppid() == parent ? body() : 1;
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(status);
    }
    runningTry = pid;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    runningTry = 0;
    if (WIFSIGNALED(status)) {
        reportLine(std::string("a try of --max-bytes ended by signal ") +
                   std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")");
        return 1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

bool makeDirectory(const CaptureOptions &options) {
    std::snprintf(directory, sizeof directory, "/tmp/logo-capture-budget-XXXXXX");
    if (mkdtemp(directory) == nullptr) {
        reportLine(std::string("cannot make a directory for the tries of --max-bytes in /tmp: ") +
                   std::strerror(errno));
        directory[0] = '\0';
        return false;
    }
    const char *suffix = animationFormatRow(options.format).suffixes[0];
    std::snprintf(tryPath, sizeof tryPath, "%s/try%s", directory, suffix);
    std::snprintf(bestPath, sizeof bestPath, "%s/best%s", directory, suffix);
    return true;
}

long long fileBytes(const char *path) {
    struct stat info = {};
    return stat(path, &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// Copies the chosen try's file into the place options name, as any run puts
// its file there.
bool putInPlace(const CaptureOptions &options, std::string &error) {
    if (!checkTargets(targetsOf(options), error)) {
        return false;
    }
    int source = open(bestPath, O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        error = std::string("cannot read the chosen try of --max-bytes: ") + std::strerror(errno);
        return false;
    }
    AtomicFile file;
    bool ok = openAtomicFile(options.out, file, error);
    std::vector<unsigned char> buffer(1 << 16);
    while (ok) {
        ssize_t got = read(source, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error =
                std::string("cannot read the chosen try of --max-bytes: ") + std::strerror(errno);
            ok = false;
        } else if (got == 0) {
            break;
        } else {
            ok = writeAtomicFile(file, buffer.data(), static_cast<std::size_t>(got), error);
        }
    }
    close(source);
    if (!ok) {
        discardAtomicFile(file);
        return false;
    }
    return commitAtomicFile(file, error);
}

std::string chosenLine(const std::vector<BudgetTry> &ladder, const BudgetChoice &choice,
                       long long budget) {
    const BudgetTry &chosen = ladder[static_cast<std::size_t>(choice.chosen)];
    std::string line = chosen.label + " fits --max-bytes " + byteText(budget) + " at " +
                       byteText(choice.chosenBytes);
    if (choice.over < 0) {
        return line + ", all that was asked for";
    }
    return line + " (" + ladder[static_cast<std::size_t>(choice.over)].label + " makes " +
           byteText(choice.overBytes) + "; " + std::to_string(choice.tries) + " tries)";
}

// The search and the copy once the directory is made; the exit status.
int searchAndPlace(const CaptureOptions &options, int (*run)(const CaptureOptions &options)) {
    std::vector<BudgetTry> ladder = budgetLadder(options);
    int failed = 0;
    auto measure = [&](std::size_t index, long long &bytes) {
        CaptureOptions tried = ladder[index].options;
        tried.out = tryPath;
        tried.verbose = false;
        failed = inChild([&] { return run(tried); });
        bytes = failed == 0 ? fileBytes(tryPath) : -1;
        if (failed == 0 && bytes < 0) {
            reportLine("the try of --max-bytes at " + ladder[index].label + " left no file");
            failed = 1;
        }
        if (failed == 0 && options.verbose) {
            reportLine("tried " + ladder[index].label + ": " + byteText(bytes));
        }
        // The best fit so far is kept aside, since the next try takes its name.
        if (failed == 0 && bytes <= options.maxBytes && rename(tryPath, bestPath) != 0) {
            reportLine(std::string("cannot keep a try of --max-bytes: ") + std::strerror(errno));
            failed = 1;
        }
        return failed == 0;
    };
    BudgetChoice choice;
    if (!searchBudget(ladder.size(), options.maxBytes, measure, choice)) {
        return failed;
    }
    if (choice.chosen < 0) {
        reportLine("even the least try, " + ladder.front().label + ", makes " +
                   byteText(choice.overBytes) + ", over --max-bytes " + byteText(options.maxBytes));
        return 1;
    }
    std::string error;
    if (!putInPlace(options, error)) {
        reportLine(error);
        return 1;
    }
    if (!options.quiet) {
        reportLine(chosenLine(ladder, choice, options.maxBytes));
    }
    return 0;
}

}  // namespace

std::vector<BudgetTry> budgetLadder(const CaptureOptions &options) {
    std::vector<BudgetTry> ladder;
    if (options.quality >= 0) {
        for (int quality = 0; quality <= options.quality; ++quality) {
            BudgetTry rung{options, "quality " + std::to_string(quality)};
            rung.options.quality = quality;
            ladder.push_back(rung);
        }
        return ladder;
    }
    int least = std::min(options.width, leastWidth);
    for (int width = least; width <= options.width; ++width) {
        // The asked shape kept: the height in proportion, rounded.
        long height = std::lround(static_cast<double>(width) * options.height / options.width);
        BudgetTry rung{options, ""};
        rung.options.width = width;
        rung.options.height = static_cast<int>(std::max(1L, height));
        rung.label = std::to_string(width) + "x" + std::to_string(rung.options.height);
        ladder.push_back(rung);
    }
    return ladder;
}

bool searchBudget(std::size_t count, long long budget,
                  const std::function<bool(std::size_t, long long &)> &measure,
                  BudgetChoice &choice) {
    auto tryAt = [&](std::size_t index, long long &bytes) {
        ++choice.tries;
        return measure(index, bytes);
    };
    long long bytes = 0;
    std::size_t top = count - 1;
    if (!tryAt(top, bytes)) {
        return false;
    }
    if (bytes <= budget) {
        choice.chosen = static_cast<long>(top);
        choice.chosenBytes = bytes;
        return true;
    }
    choice.over = static_cast<long>(top);
    choice.overBytes = bytes;
    if (top == 0) {
        return true;
    }
    if (!tryAt(0, bytes)) {
        return false;
    }
    if (bytes > budget) {
        choice.over = 0;
        choice.overBytes = bytes;
        return true;
    }
    choice.chosen = 0;
    choice.chosenBytes = bytes;
    // Try chosen fits and try over does not; halve the rungs between.
    while (choice.over - choice.chosen > 1) {
        long middle = choice.chosen + (choice.over - choice.chosen) / 2;
        if (!tryAt(static_cast<std::size_t>(middle), bytes)) {
            return false;
        }
        if (bytes <= budget) {
            choice.chosen = middle;
            choice.chosenBytes = bytes;
        } else {
            choice.over = middle;
            choice.overBytes = bytes;
        }
    }
    return true;
}

std::string byteText(long long bytes) {
    std::string digits = std::to_string(bytes);
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return digits + " bytes";
}

int fitToBudget(const CaptureOptions &options, int (*run)(const CaptureOptions &options)) {
    // The target is checked first, in a child, since the run directory this
    // process opens is the one it keeps, and the tries have their own.
    int status = inChild([&] {
        std::string error;
        if (!checkTargets(targetsOf(options), error)) {
            reportLine(error);
            return 1;
        }
        return 0;
    });
    if (status != 0 || !makeDirectory(options)) {
        return status != 0 ? status : 1;
    }
    status = searchAndPlace(options, run);
    removeBudgetFiles();
    return status;
}

void removeBudgetFiles() {
    if (directory[0] == '\0') {
        return;
    }
    pid_t running = runningTry;
    if (running > 0) {
        kill(running, SIGTERM);
        int status = 0;
        while (waitpid(running, &status, 0) < 0 && errno == EINTR) {
        }
    }
    unlink(tryPath);
    unlink(bestPath);
    rmdir(directory);
    directory[0] = '\0';
}
