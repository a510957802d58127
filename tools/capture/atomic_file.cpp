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

bool openAtomicFile(const std::string &target, AtomicFile &file, std::string &error) {
    file.target = target;
    file.temporary = target + ".tmp-XXXXXX";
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
    umask(mask);
    fchmod(file.descriptor, 0666 & ~mask);
    return true;
}

bool commitAtomicFile(AtomicFile &file, std::string &error) {
    if (rename(file.temporary.c_str(), file.target.c_str()) != 0) {
        error = "cannot write '" + file.target + "': " + std::strerror(errno);
        discardAtomicFile(file);
        return false;
    }
    file.temporary.clear();
    return true;
}

void discardAtomicFile(AtomicFile &file) {
    if (!file.temporary.empty()) {
        unlink(file.temporary.c_str());
        file.temporary.clear();
    }
}
