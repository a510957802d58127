// A stand-in for write(2) that, while LOGO_CHOPPED_WRITES is set, fails every
// other call with EINTR and takes at most three bytes from the others, as a
// signal arriving mid-write and a pipe or a file system near its end may.
// Linked into atomic_file_test; unset, every call goes through whole.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>

extern "C" ssize_t write(int descriptor, const void *data, size_t size) {
    using Write = ssize_t (*)(int, const void *, size_t);
    static Write real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    static std::atomic<unsigned long> calls{0};
    if (std::getenv("LOGO_CHOPPED_WRITES") == nullptr) {
        return real(descriptor, data, size);
    }
    if (calls.fetch_add(1) % 2 == 0) {
        errno = EINTR;
        return -1;
    }
    return real(descriptor, data, std::min<size_t>(size, 3));
}
