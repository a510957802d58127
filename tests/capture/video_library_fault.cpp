// A preloaded stand-in for dlopen that keeps one video library from the tool:
// LOGO_REFUSED_LIBRARY names a library (libavcodec, say) whose opening by
// soname fails as a missing file does, with the loader's own reason (and so
// does the opening of a library that links it), and
// LOGO_HOLLOW_LIBRARY one that opens as a library without any of its
// functions (the C library in its place). Every other dlopen goes through.
// Loaded by tests/capture/test_video.py.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Whether file is a soname of library: "NAME.so.N".
bool isSonameOf(const char *library, const char *file) {
    if (library == nullptr || file == nullptr) {
        return false;
    }
    std::string soname = std::string(library) + ".so.";
    return std::strncmp(file, soname.c_str(), soname.size()) == 0;
}

// Whether file is a soname of the library the variable names.
bool isChosen(const char *variable, const char *file) {
    return isSonameOf(std::getenv(variable), file);
}

// Whether file is a library that links the refused one, whose opening then
// fails as it would with the refused one missing from the machine: the loader
// names the missing dependency, not the library asked for.
bool needsRefused(const char *file) {
    static const char *const needs[][2] = {
        {"libavcodec", "libavutil"}, {"libavformat", "libavutil"}, {"libavformat", "libavcodec"}};
    const char *refused = std::getenv("LOGO_REFUSED_LIBRARY");
    if (refused == nullptr) {
        return false;
    }
    for (const auto &pair : needs) {
        if (isSonameOf(pair[0], file) && std::strcmp(pair[1], refused) == 0) {
            return true;
        }
    }
    return false;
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
    if (needsRefused(file)) {
        static char dependency[4096];
        std::snprintf(dependency, sizeof dependency, "/nonexistent/%s.so",
                      std::getenv("LOGO_REFUSED_LIBRARY"));
        return real(dependency, flags);
    }
    if (isChosen("LOGO_HOLLOW_LIBRARY", file)) {
        return real("libc.so.6", flags);
    }
    return real(file, flags);
}
