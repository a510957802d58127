// write(2) in a loop: EINTR is retried, and EAGAIN (a pipe or terminal that
// another process set O_NONBLOCK on) waits with poll(2) until the reader has
// made room, so the data goes out whole however fast it is read.
#include "output/standard_output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool writeStandardOutput(const void *data, std::size_t size, const std::string &what,
                         std::string &error) {
    const char *next = static_cast<const char *>(data);
    while (size > 0) {
        ssize_t written = write(STDOUT_FILENO, next, size);
        if (written > 0) {
            next += written;
            size -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            struct pollfd ready = {STDOUT_FILENO, POLLOUT, 0};
            if (poll(&ready, 1, -1) >= 0 || errno == EINTR) {
                continue;
            }
        }
        int code = written == 0 ? EIO : errno;
        error = "cannot write " + what + " to standard output: " + std::strerror(code);
        return false;
    }
    return true;
}

bool standardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }
