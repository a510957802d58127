// LD_PRELOAD library for the benchmarks: wraps glXSwapBuffers, timestamps every
// swap into a fixed buffer, reads /proc/self/smaps_rollup at given swap numbers,
// can bracket a range of swaps for callgrind, and writes a summary at exit to the
// file named by LOGO_SWAP_LOG. The measured program itself stays silent.
//
// Environment: LOGO_SWAP_LOG (summary file; without it the library only passes
// through), LOGO_SWAP_CAPACITY (timestamps kept, default 262144), LOGO_SWAP_RSS_EVERY
// (read the resident size every N swaps), LOGO_SWAP_EXIT_AFTER (write the summary and
// exit with status 0 after N swaps), LOGO_SWAP_CALLGRIND ("first,count": collect
// instructions from swap first to swap first+count, then dump), LOGO_SWAP_COUNTER (a
// file that holds the live swap count as 8 little-endian bytes, for the driver's polls).
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using SwapFunction = void (*)(void *, unsigned long);

struct RssSample {
    std::uint64_t swap;
    std::uint64_t time;
    std::uint64_t rssKb;
    std::uint64_t anonymousKb;
};

std::uint64_t *stamps = nullptr;
std::uint64_t capacity = 0;
std::uint64_t swaps = 0;
std::uint64_t loadedAt = 0;
std::uint64_t rssEvery = 0;
std::uint64_t exitAfter = 0;
std::uint64_t callgrindFirst = 0;
std::uint64_t callgrindCount = 0;
RssSample rssSamples[4096];
std::uint64_t rssCount = 0;
volatile std::uint64_t *liveCount = nullptr;
const char *logPath = nullptr;
std::atomic<bool> written{false};

std::uint64_t now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(t.tv_nsec);
}

std::uint64_t parseNumber(const char *text) {
    std::uint64_t value = 0;
    while (text != nullptr && *text >= '0' && *text <= '9') {
        value = value * 10 + static_cast<std::uint64_t>(*text - '0');
        ++text;
    }
    return value;
}

std::uint64_t environmentNumber(const char *name, std::uint64_t fallback) {
    const char *text = std::getenv(name);
    return text != nullptr && *text != '\0' ? parseNumber(text) : fallback;
}

// The kB figure on the line that starts with field, from smaps_rollup text.
std::uint64_t rollupField(const char *text, const char *field) {
    const char *line = std::strstr(text, field);
    if (line == nullptr) {
        return 0;
    }
    line += std::strlen(field);
    while (*line == ' ') {
        ++line;
    }
    return parseNumber(line);
}

void sampleRss() {
    if (rssCount >= sizeof rssSamples / sizeof rssSamples[0]) {
        return;
    }
    static char text[8192];
    const int fd = open("/proc/self/smaps_rollup", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    const ssize_t size = read(fd, text, sizeof text - 1);
    close(fd);
    if (size <= 0) {
        return;
    }
    text[size] = '\0';
    rssSamples[rssCount++] = {swaps, now(), rollupField(text, "\nRss:"),
                              rollupField(text, "\nAnonymous:")};
}

// Output without stdio, so that the summary can be written from a signal handler.
struct Writer {
    int fd;
    char buffer[4096];
    std::size_t used = 0;

    void flush() {
        std::size_t done = 0;
        while (done < used) {
            const ssize_t n = write(fd, buffer + done, used - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        used = 0;
    }
    void text(const char *s) {
        while (*s != '\0') {
            if (used == sizeof buffer) {
                flush();
            }
            buffer[used++] = *s++;
        }
    }
    void number(std::uint64_t value) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        char reversed[24];
        for (int i = 0; i < n; ++i) {
            reversed[i] = digits[n - 1 - i];
        }
        reversed[n] = '\0';
        text(reversed);
    }
};

void writeSummary() {
    if (logPath == nullptr || written.exchange(true)) {
        return;
    }
    const int fd = open(logPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    Writer out{fd, {}};
    out.text("loaded ");
    out.number(loadedAt);
    out.text("\nswaps ");
    out.number(swaps);
    out.text("\n");
    for (std::uint64_t i = 0; i < rssCount; ++i) {
        out.text("rss ");
        out.number(rssSamples[i].swap);
        out.text(" ");
        out.number(rssSamples[i].time);
        out.text(" ");
        out.number(rssSamples[i].rssKb);
        out.text(" ");
        out.number(rssSamples[i].anonymousKb);
        out.text("\n");
    }
    const std::uint64_t kept = swaps < capacity ? swaps : capacity;
    for (std::uint64_t i = 0; i < kept; ++i) {
        out.text("t ");
        out.number(stamps[i]);
        out.text("\n");
    }
    out.text("end\n");
    out.flush();
    close(fd);
}

void onTerminate(int) {
    writeSummary();
    _exit(0);
}

void atExit() { writeSummary(); }

__attribute__((constructor)) void startSwapTimer() {
    loadedAt = now();
    logPath = std::getenv("LOGO_SWAP_LOG");
    if (logPath == nullptr) {
        return;
    }
    capacity = environmentNumber("LOGO_SWAP_CAPACITY", 262144);
    rssEvery = environmentNumber("LOGO_SWAP_RSS_EVERY", 0);
    exitAfter = environmentNumber("LOGO_SWAP_EXIT_AFTER", 0);
    if (const char *range = std::getenv("LOGO_SWAP_CALLGRIND")) {
        callgrindFirst = parseNumber(range);
        const char *comma = std::strchr(range, ',');
        callgrindCount = comma != nullptr ? parseNumber(comma + 1) : 0;
    }
    // Mapped and touched now, so that filling it later adds nothing to the resident size.
    void *memory = mmap(nullptr, capacity * sizeof(std::uint64_t) + 1, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (memory == MAP_FAILED) {
        capacity = 0;
    } else {
        stamps = static_cast<std::uint64_t *>(memory);
    }
    if (const char *counterPath = std::getenv("LOGO_SWAP_COUNTER")) {
        const int fd = open(counterPath, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0 && ftruncate(fd, sizeof(std::uint64_t)) == 0) {
            void *shared =
                mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (shared != MAP_FAILED) {
                liveCount = static_cast<volatile std::uint64_t *>(shared);
            }
        }
        if (fd >= 0) {
            close(fd);
        }
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onTerminate;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::atexit(atExit);
}

}  // namespace

extern "C" void glXSwapBuffers(void *display, unsigned long drawable) {
    static const auto real = reinterpret_cast<SwapFunction>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    real(display, drawable);
    if (logPath == nullptr) {
        return;
    }
    if (swaps < capacity) {
        stamps[swaps] = now();
    }
    ++swaps;
    if (liveCount != nullptr) {
        *liveCount = swaps;
    }
    if (rssEvery != 0 && swaps % rssEvery == 0) {
        sampleRss();
    }
    if (callgrindCount != 0 && swaps == callgrindFirst) {
        CALLGRIND_START_INSTRUMENTATION;
        CALLGRIND_ZERO_STATS;
    }
    if (callgrindCount != 0 && swaps == callgrindFirst + callgrindCount) {
        CALLGRIND_DUMP_STATS_AT("steady frames");
        CALLGRIND_STOP_INSTRUMENTATION;
    }
    if (exitAfter != 0 && swaps >= exitAfter) {
        writeSummary();
        _exit(0);
    }
}
