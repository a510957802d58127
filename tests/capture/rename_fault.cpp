// A preloaded stand-in for renameat that refuses one target name, given in
// LOGO_REFUSED_RENAME, with EIO: it lets the file tests make a rename fail in
// the middle of putting a set in place. Loaded by tests/capture/test_files.py.
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" int renameat(int fromDirectory, const char *from, int toDirectory, const char *to) {
    using Rename = int (*)(int, const char *, int, const char *);
    static Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat"));
    const char *refused = std::getenv("LOGO_REFUSED_RENAME");
    if (refused != nullptr && std::strcmp(to, refused) == 0) {
        errno = EIO;
        return -1;
    }
    return real(fromDirectory, from, toDirectory, to);
}
