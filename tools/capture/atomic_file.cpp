// Temporary-then-rename writing with mkstemp, so a failed or interrupted write
// never leaves a truncated picture under the name asked for.
#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

// Fills file for the calls that follow: any number of writeAtomicFile, then commitAtomicFile or
// discardAtomicFile. On failure the descriptor stays negative and temporary is emptied, so a later
// discard does nothing.
bool openAtomicFile(const std::string &target, AtomicFile &file, std::string &error) {
    file.target = target;
    file.temporary = target + ".tmp-XXXXXX";
    // mkstemp replaces the X characters in place, so it needs a writable, terminated copy.
    std::vector<char> name(file.temporary.begin(), file.temporary.end());
    name.push_back('\0');
    file.descriptor = mkstemp(name.data());
    if (file.descriptor < 0) {
        error = "cannot write '" + target + "': " + std::strerror(errno);
        file.temporary.clear();
        return false;
    }
    file.temporary = name.data();
    // mkstemp makes the file private; a picture is as readable as any new file.
    mode_t mask = umask(0);
    // The mask can only be read by setting it, so the old one goes straight back.
    umask(mask);
    // With a mask of 022 this gives 0644.
    fchmod(file.descriptor, 0666 & ~mask);
    return true;
}

bool writeAll(int descriptor, const void *data, std::size_t size) {
    const char *next = static_cast<const char *>(data);
    while (size > 0) {
        ssize_t written = write(descriptor, next, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                // A zero return sets no errno, so EIO gives the callers' strerror a reason to
                // name.
                errno = EIO;
            }
            return false;
        }
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// A failure leaves the temporary in place; the caller discards it.
bool writeAtomicFile(AtomicFile &file, const void *data, std::size_t size, std::string &error) {
    if (!writeAll(file.descriptor, data, size)) {
        error = "cannot write '" + file.target + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

bool commitAtomicFile(AtomicFile &file, std::string &error) {
    if (file.descriptor >= 0) {
        int closed = close(file.descriptor);
        // Cleared before the result is examined, so discardAtomicFile cannot close the same number
        // twice.
        file.descriptor = -1;
        // close can report a delayed write error, so the rename waits for its success.
        if (closed != 0) {
            error = "cannot write '" + file.target + "': " + std::strerror(errno);
            discardAtomicFile(file);
            return false;
        }
    }
    if (rename(file.temporary.c_str(), file.target.c_str()) != 0) {
        error = "cannot write '" + file.target + "': " + std::strerror(errno);
        discardAtomicFile(file);
        return false;
    }
    // The temporary name is gone now; emptying it keeps a later discard from unlinking anything.
    file.temporary.clear();
    return true;
}

void discardAtomicFile(AtomicFile &file) {
    if (file.descriptor >= 0) {
        close(file.descriptor);
        file.descriptor = -1;
    }
    if (!file.temporary.empty()) {
        unlink(file.temporary.c_str());
        file.temporary.clear();
    }
}
