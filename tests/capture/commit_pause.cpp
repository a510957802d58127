// A preloaded stand-in for linkat, renameat and unlinkat that stops the
// process (SIGSTOP) just before one chosen call, so a test can act on a run
// at a known step of putting its files in place and then let it go on with
// SIGCONT. LOGO_STOP_CALL names the call (linkat, renameat or unlinkat),
// LOGO_STOP_NTH which of them counts (from 1), and LOGO_STOP_SUFFIX, if set,
// counts only calls whose new name (the removed one for unlinkat) ends so.
// Loaded by tests/capture/test_faults.py.
#include <dlfcn.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<long> counted{0};

void stopIfChosen(const char *call, const char *name) {
    const char *chosen = std::getenv("LOGO_STOP_CALL");
    const char *nth = std::getenv("LOGO_STOP_NTH");
    if (chosen == nullptr || nth == nullptr || std::strcmp(chosen, call) != 0) {
        return;
    }
    const char *suffix = std::getenv("LOGO_STOP_SUFFIX");
    std::size_t length = std::strlen(name);
    if (suffix != nullptr && (length < std::strlen(suffix) ||
                              std::strcmp(name + length - std::strlen(suffix), suffix) != 0)) {
        return;
    }
    if (counted.fetch_add(1) + 1 == std::atol(nth)) {
        raise(SIGSTOP);
    }
}

template <typename Function>
Function real(const char *name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int linkat(int fromDirectory, const char *from, int toDirectory, const char *to,
                      int flags) {
    static auto next = real<int (*)(int, const char *, int, const char *, int)>("linkat");
    stopIfChosen("linkat", to);
    return next(fromDirectory, from, toDirectory, to, flags);
}

extern "C" int renameat(int fromDirectory, const char *from, int toDirectory, const char *to) {
    static auto next = real<int (*)(int, const char *, int, const char *)>("renameat");
    stopIfChosen("renameat", to);
    return next(fromDirectory, from, toDirectory, to);
}

extern "C" int unlinkat(int directory, const char *name, int flags) {
    static auto next = real<int (*)(int, const char *, int)>("unlinkat");
    stopIfChosen("unlinkat", name);
    return next(directory, name, flags);
}
