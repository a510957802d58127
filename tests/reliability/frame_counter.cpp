// A preloaded stand-in for glXSwapBuffers that counts the frames the program
// shows, for the reliability tests that drive the real binary from outside.
// The count goes to a shared file; chosen frames stop the process for a look.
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

SwapFunction realSwap = nullptr;
volatile std::uint64_t *sharedCount = nullptr;
std::uint64_t frameCount = 0;
std::uint64_t stopFrames[32];
int stopFrameCount = 0;
bool started = false;

// LOGO_FRAME_COUNTER_FILE names the file that receives the count (eight bytes,
// native order); LOGO_FRAME_STOPS lists frames, comma separated, after which
// the process stops itself with SIGSTOP until someone sends SIGCONT.
void start() {
    started = true;
    realSwap = reinterpret_cast<SwapFunction>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    const char *path = std::getenv("LOGO_FRAME_COUNTER_FILE");
    if (path != nullptr && path[0] != '\0') {
        int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0 && ftruncate(fd, 4096) == 0) {
            void *map = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (map != MAP_FAILED) {
                sharedCount = static_cast<volatile std::uint64_t *>(map);
            }
        }
        if (fd >= 0) {
            close(fd);
        }
    }
    const char *stops = std::getenv("LOGO_FRAME_STOPS");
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

}  // namespace

extern "C" void glXSwapBuffers(Display *display, GLXDrawable drawable) {
    if (!started) {
        start();
    }
    if (realSwap != nullptr) {
        realSwap(display, drawable);
    }
    ++frameCount;
    if (sharedCount != nullptr) {
        *sharedCount = frameCount;
    }
    for (int i = 0; i < stopFrameCount; ++i) {
        if (stopFrames[i] == frameCount) {
            raise(SIGSTOP);
        }
    }
}
