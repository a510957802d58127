// The turns between the tool and a helper go over one stream socket each: a
// helper sends 'F' when a frame is in its buffer, or 'E' with a length and a
// message when it fails; the tool sends one byte back when it has copied a
// frame out, which frees that buffer. A helper's buffers are used in turn,
// so a count is all either side needs to know which. Either side sees the
// other's end as end of file or a refused send, never as SIGPIPE.
#include "render/render_helpers.h"

#include <sys/mman.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <exception>

namespace {

bool sendAll(int socket, const void *data, std::size_t size) {
    const char *at = static_cast<const char *>(data);
    while (size > 0) {
        ssize_t sent = send(socket, at, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        at += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// False at end of file or on an error.
bool receiveAll(int socket, void *data, std::size_t size) {
    char *at = static_cast<char *>(data);
    while (size > 0) {
        ssize_t got = recv(socket, at, size, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// A helper ends by these signals' default action, as a killed tool's helpers
// must, and never runs the tool's own handlers, which remove the run's files.
void restoreDefaultSignals() {
    sigset_t interrupting;
    sigemptyset(&interrupting);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        signal(number, SIG_DFL);
        sigaddset(&interrupting, number);
    }
    sigprocmask(SIG_UNBLOCK, &interrupting, nullptr);
}

}  // namespace

unsigned char *HelperLink::nextBuffer() {
    // From the third frame on, a buffer is free once the tool says so.
    char freed = 0;
    if (frames >= 2 && !receiveAll(socket, &freed, 1)) {
        return nullptr;
    }
    return buffers[frames % 2];
}

bool HelperLink::frameReady() {
    ++frames;
    return sendAll(socket, "F", 1);
}

void HelperLink::sendFailure(const std::string &message) const {
    std::uint32_t length = static_cast<std::uint32_t>(message.size());
    if (sendAll(socket, "E", 1) && sendAll(socket, &length, sizeof length)) {
        sendAll(socket, message.data(), message.size());
    }
}

RenderHelpers::~RenderHelpers() { stop(); }

bool RenderHelpers::start(int count, std::size_t pictureBytes,
                          const std::function<bool(int index, HelperLink &link)> &body,
                          std::string &error) {
    if (count <= 1) {
        return true;
    }
    bytesPerPicture = pictureBytes;
    sharedBytes = pictureBytes * 2 * static_cast<std::size_t>(count - 1);
    shared = mmap(nullptr, sharedBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        shared = nullptr;
        error = std::string("cannot share picture memory with the drawing helpers: ") +
                std::strerror(errno);
        return false;
    }
    auto *base = static_cast<unsigned char *>(shared);
    for (int index = 1; index < count; ++index) {
        Helper helper;
        for (int b = 0; b < 2; ++b) {
            helper.buffers[b] = base + pictureBytes * static_cast<std::size_t>(2 * (index - 1) + b);
        }
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
            error = std::string("cannot connect a drawing helper: ") + std::strerror(errno);
            stop();
            return false;
        }
        pid_t tool = getpid();
        pid_t process = fork();
        if (process == 0) {
            restoreDefaultSignals();
#ifdef __linux__
            // A helper ends with the tool, however the tool ends.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
            if (getppid() != tool) {
                _exit(1);
            }
            // The tool's ends, this helper's and the earlier helpers', so that
            // each socket closes when the two processes it joins are gone.
            close(ends[0]);
            for (Helper &earlier : helpers) {
                close(earlier.socket);
            }
            HelperLink link;
            link.socket = ends[1];
            link.buffers[0] = helper.buffers[0];
            link.buffers[1] = helper.buffers[1];
            bool ok = false;
            try {
                ok = body(index, link);
            } catch (const std::exception &failure) {
                link.sendFailure(std::string("a drawing helper failed: ") + failure.what());
            } catch (...) {
                // Nothing of the tool's own may run on in the child.
                link.sendFailure("a drawing helper failed");
            }
            _exit(ok ? 0 : 1);
        }
        int forkError = errno;
        close(ends[1]);
        if (process < 0) {
            close(ends[0]);
            error = std::string("cannot start a drawing helper: ") + std::strerror(forkError);
            stop();
            return false;
        }
        helper.process = process;
        helper.socket = ends[0];
        helpers.push_back(helper);
    }
    return true;
}

std::string RenderHelpers::howItEnded(Helper &helper) {
    int status = 0;
    pid_t ended = waitpid(helper.process, &status, 0);
    helper.process = -1;
    if (ended < 0) {
        return std::string("a drawing helper was lost: ") + std::strerror(errno);
    }
    if (WIFSIGNALED(status)) {
        return "a drawing helper ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ") before its frames were drawn";
    }
    return "a drawing helper exited with status " + std::to_string(WEXITSTATUS(status)) +
           " before its frames were drawn";
}

bool RenderHelpers::take(int index, unsigned char *rgba, std::string &error) {
    Helper &helper = helpers[static_cast<std::size_t>(index - 1)];
    char kind = 0;
    if (!receiveAll(helper.socket, &kind, 1)) {
        error = howItEnded(helper);
        return false;
    }
    if (kind == 'E') {
        std::uint32_t length = 0;
        std::string message;
        if (receiveAll(helper.socket, &length, sizeof length) && length <= 4096) {
            message.resize(length);
            receiveAll(helper.socket, message.data(), length);
        }
        error = message.empty() ? howItEnded(helper) : message;
        return false;
    }
    std::memcpy(rgba, helper.buffers[helper.taken % 2], bytesPerPicture);
    ++helper.taken;
    // A helper that sent its last frame may have exited already; one that
    // has frames left and is gone shows as end of file at the next take.
    sendAll(helper.socket, "F", 1);
    return true;
}

void RenderHelpers::stop() {
    for (Helper &helper : helpers) {
        if (helper.process > 0) {
            // A helper that drew all its frames has exited already; one still
            // drawing is not needed any more.
            kill(helper.process, SIGTERM);
            waitpid(helper.process, nullptr, 0);
            helper.process = -1;
        }
        if (helper.socket >= 0) {
            close(helper.socket);
            helper.socket = -1;
        }
    }
    helpers.clear();
    if (shared != nullptr) {
        munmap(shared, sharedBytes);
        shared = nullptr;
    }
}
