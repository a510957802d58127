// A stand-in for renameat and linkat that lets the file tests make a rename
// fail in the middle of putting a set in place: the first rename onto the
// name in LOGO_REFUSED_RENAME fails with EIO (later ones, such as putting an
// old file back, go through, until the variable names another file), and with
// LOGO_NO_HARD_LINKS set every linkat fails with EPERM, as on a file system
// without hard links. Preloaded by tests/capture/test_files.py; linked into
// atomic_file_test.
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int renameat(int fromDirectory, const char *from, int toDirectory, const char *to) {
    using Rename = int (*)(int, const char *, int, const char *);
    static Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat"));
    static char refusedLast[256] = "";
    const char *refused = std::getenv("LOGO_REFUSED_RENAME");
    if (refused != nullptr && std::strcmp(to, refused) == 0 &&
        std::strcmp(refused, refusedLast) != 0) {
        std::snprintf(refusedLast, sizeof refusedLast, "%s", refused);
        errno = EIO;
        return -1;
    }
    return real(fromDirectory, from, toDirectory, to);
}

extern "C" int linkat(int fromDirectory, const char *from, int toDirectory, const char *to,
                      int flags) {
    using Link = int (*)(int, const char *, int, const char *, int);
    static Link real = reinterpret_cast<Link>(dlsym(RTLD_NEXT, "linkat"));
    if (std::getenv("LOGO_NO_HARD_LINKS") != nullptr) {
        errno = EPERM;
        return -1;
    }
    return real(fromDirectory, from, toDirectory, to, flags);
}
