// A plain loop over write(2): retried on EINTR, continued after a short write.
#include "output/write_all.h"

#include <unistd.h>

#include <cerrno>

bool writeAll(int descriptor, const void *data, std::size_t size) {
    const char *next = static_cast<const char *>(data);
    while (size > 0) {
        ssize_t written = write(descriptor, next, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = EIO;
            }
            return false;
        }
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}
