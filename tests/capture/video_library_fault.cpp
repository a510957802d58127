// A preloaded stand-in for dlopen that keeps one video library from the tool:
// LOGO_REFUSED_LIBRARY names a library (libavcodec, say) whose opening by
// soname fails as a missing file does, with the loader's own reason, and
// LOGO_HOLLOW_LIBRARY one that opens as a library without any of its
// functions (the C library in its place). Every other dlopen goes through.
// Loaded by tests/capture/test_video.py.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Whether file is a soname of the library the variable names: "NAME.so.N".
bool isChosen(const char *variable, const char *file) {
    const char *library = std::getenv(variable);
    if (library == nullptr || file == nullptr) {
        return false;
    }
    std::string soname = std::string(library) + ".so.";
    return std::strncmp(file, soname.c_str(), soname.size()) == 0;
}

}  // namespace

extern "C" void *dlopen(const char *file, int flags) {
    using Open = void *(*)(const char *, int);
    static Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
    if (isChosen("LOGO_REFUSED_LIBRARY", file)) {
        // A real failure, so the tool gets the loader's own reason.
        static char nowhere[4096];
        std::snprintf(nowhere, sizeof nowhere, "/nonexistent/%s", file);
        return real(nowhere, flags);
    }
    if (isChosen("LOGO_HOLLOW_LIBRARY", file)) {
        return real("libc.so.6", flags);
    }
    return real(file, flags);
}
