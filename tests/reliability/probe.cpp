// A preloaded probe for the reliability tests that drive the real binary from
// outside: it counts the frames the program shows (glXSwapBuffers) and the
// keys freeglut hands to its keyboard and special-key callbacks.
#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

using SwapFunction = void (*)(Display *, GLXDrawable);
using KeyCallback = void (*)(unsigned char, int, int);
using SpecialCallback = void (*)(int, int, int);
using KeyRegistration = void (*)(KeyCallback);
using SpecialRegistration = void (*)(SpecialCallback);
using IntegerQuery = void (*)(unsigned int, int *);

// Layout of the shared file, in 64-bit words of native order: [0] frames
// shown, [1 + code] keyboard calls per character code, [257 + key] special-key
// calls per key value (values above 255 share the word of 255), [513] the
// window's GL_SAMPLES as the first frame finds it.
constexpr int frameWord = 0;
constexpr int keyWords = 1;
constexpr int specialWords = 257;
constexpr int samplesWord = 513;
constexpr int wordCount = 514;

std::uint64_t localWords[wordCount];
volatile std::uint64_t *words = localWords;
std::uint64_t stopFrames[32];
int stopFrameCount = 0;
std::uint64_t stopPeriod = 0;
bool started = false;
KeyCallback programKeyboard = nullptr;
SpecialCallback programSpecial = nullptr;

// LOGO_PROBE_FILE names the shared file; LOGO_PROBE_STOPS lists frames, comma
// separated, and LOGO_PROBE_STOP_EVERY a period in frames, after which the
// process stops itself with SIGSTOP until it gets SIGCONT, so that a test can
// look at it at a known frame.
void start() {
    started = true;
    const char *path = std::getenv("LOGO_PROBE_FILE");
    if (path != nullptr && path[0] != '\0') {
        int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0 && ftruncate(fd, 8192) == 0) {
            void *map = mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (map != MAP_FAILED) {
                words = static_cast<volatile std::uint64_t *>(map);
            }
        }
        if (fd >= 0) {
            close(fd);
        }
    }
    const char *period = std::getenv("LOGO_PROBE_STOP_EVERY");
    if (period != nullptr) {
        stopPeriod = std::strtoull(period, nullptr, 10);
    }
    const char *stops = std::getenv("LOGO_PROBE_STOPS");
    while (stops != nullptr && *stops != '\0' && stopFrameCount < 32) {
        char *end = nullptr;
        unsigned long long frame = std::strtoull(stops, &end, 10);
        if (end == stops) {
            break;
        }
        stopFrames[stopFrameCount++] = frame;
        stops = (*end == ',') ? end + 1 : end;
    }
}

template <typename Function>
Function next(const char *name) {
    if (!started) {
        start();
    }
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void countedKeyboard(unsigned char key, int x, int y) {
    words[keyWords + key] = words[keyWords + key] + 1;
    programKeyboard(key, x, y);
}

void countedSpecial(int key, int x, int y) {
    int slot = (key >= 0 && key < 256) ? key : 255;
    words[specialWords + slot] = words[specialWords + slot] + 1;
    programSpecial(key, x, y);
}

}  // namespace

extern "C" void glXSwapBuffers(Display *display, GLXDrawable drawable) {
    static SwapFunction realSwap = next<SwapFunction>("glXSwapBuffers");
    realSwap(display, drawable);
    std::uint64_t frame = words[frameWord] + 1;
    if (frame == 1) {
        // The context is current at the first swap; GL_SAMPLES is 0x80A9.
        auto query = reinterpret_cast<IntegerQuery>(dlsym(RTLD_DEFAULT, "glGetIntegerv"));
        int samples = -1;
        if (query != nullptr) {
            query(0x80A9u, &samples);
        }
        words[samplesWord] = static_cast<std::uint64_t>(samples + 1);
    }
    words[frameWord] = frame;
    bool stop = stopPeriod != 0 && frame % stopPeriod == 0;
    for (int i = 0; i < stopFrameCount; ++i) {
        stop = stop || stopFrames[i] == frame;
    }
    if (stop) {
        raise(SIGSTOP);
    }
}

extern "C" void glutKeyboardFunc(KeyCallback callback) {
    static KeyRegistration realRegister = next<KeyRegistration>("glutKeyboardFunc");
    programKeyboard = callback;
    realRegister(callback != nullptr ? countedKeyboard : nullptr);
}

extern "C" void glutSpecialFunc(SpecialCallback callback) {
    static SpecialRegistration realRegister = next<SpecialRegistration>("glutSpecialFunc");
    programSpecial = callback;
    realRegister(callback != nullptr ? countedSpecial : nullptr);
}
