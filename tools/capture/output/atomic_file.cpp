// Temporary-then-rename writing of one file: synced, then one rename under
// the directory's lock, then the directory synced. The set's commit, which
// shares the helpers here, is set_commit.
#include "output/atomic_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "atomic_file_parts.h"
#include "output/directory_commit.h"
#include "output/run_files.h"
#include "output/write_all.h"

namespace {

void splitPath(const std::string &path, std::string &directory, std::string &name) {
    std::size_t slash = path.rfind('/');
    directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string movedDirectory(const std::string &target) {
    std::string directory;
    std::string name;
    splitPath(target, directory, name);
    return "the output directory '" + directory + "' was moved or removed during the run";
}

}  // namespace

std::string cannotWrite(const std::string &target, int code) {
    return "cannot write '" + target + "': " + std::strerror(code);
}

std::string targetError(const std::string &target, int code) {
    if (code == ESTALE) {
        return movedDirectory(target);
    }
    if (code == EISDIR) {
        return "cannot write '" + target + "': it is a directory";
    }
    return cannotWrite(target, code);
}

bool isUnchangeable(int directory, const char *name) {
    int descriptor = openat(directory, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    int flags = 0;
    bool flagged = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0 &&
                   (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
    close(descriptor);
    return flagged;
}

std::string othersNameInTheWay(int directory, const std::string &target, const char *name) {
    struct stat folder = {};
    struct stat info = {};
    uid_t self = geteuid();
    // Root may remove any name; so may the directory's owner.
    if (self == 0 || fstat(directory, &folder) != 0 || (folder.st_mode & S_ISVTX) == 0 ||
        folder.st_uid == self || fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        info.st_uid == self) {
        return "";
    }
    return "cannot write '" + target + "': it is user " + std::to_string(info.st_uid) +
           "'s, and this directory lets only its owner replace it";
}

namespace {

// The target's state before the run, checked one name at a time.
bool checkTargetName(int directory, const std::string &target, const std::string &name,
                     std::string &error) {
    if (name.size() > NAME_MAX) {
        error = cannotWrite(target, ENAMETOOLONG);
        return false;
    }
    struct stat info = {};
    if (fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return true;
        }
        error = cannotWrite(target, errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        error = targetError(target, EISDIR);
        return false;
    }
    error = othersNameInTheWay(directory, target, name.c_str());
    if (!error.empty()) {
        return false;
    }
    if (S_ISREG(info.st_mode) && isUnchangeable(directory, name.c_str())) {
        error = cannotWrite(target, EPERM);
        return false;
    }
    return true;
}

}  // namespace

void keepMode(int directory, const char *earlier, const char *temporary, nlink_t names) {
    struct stat info = {};
    // Only a file of this user's lends its bits, and never set-ID ones: a
    // file another user left at the name must not make this user's new file
    // writable by all, or set-user-ID. Nor does one with more names than the
    // run gave it: another user may link in any file of this user's it can
    // write, and a new frame must not become writable by that user.
    if (fstatat(directory, earlier, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
        info.st_uid == geteuid() && info.st_nlink <= names) {
        // Best effort: where the bits cannot be given, the new file keeps
        // the temporary's own mode.
        if (fchmodat(directory, temporary, info.st_mode & 0777, 0) != 0) {
            return;
        }
    }
}

bool directoryInPlace(const std::vector<AtomicFile> &files, std::string &error) {
    std::string directory;
    std::string name;
    splitPath(files.front().target, directory, name);
    if (!openRunDirectory(directory.c_str())) {
        error = targetError(files.front().target, errno);
        return false;
    }
    return true;
}

bool checkTargets(const std::vector<std::string> &targets, std::string &error) {
    std::string directory;
    std::string name;
    for (const std::string &target : targets) {
        splitPath(target, directory, name);
        if (!openRunDirectory(directory.c_str())) {
            error = targetError(target, errno);
            return false;
        }
        if (!checkTargetName(runDirectory(), target, name, error)) {
            return false;
        }
    }
    // A file made and removed again: the directory takes new files.
    if (!targets.empty()) {
        AtomicFile probe;
        if (!openAtomicFile(targets.front(), probe, error)) {
            return false;
        }
        discardAtomicFile(probe);
    }
    return true;
}

bool openAtomicFile(const std::string &target, AtomicFile &file, std::string &error) {
    file.target = target;
    std::string directory;
    splitPath(target, directory, file.targetName);
    if (!openRunDirectory(directory.c_str())) {
        error = targetError(target, errno);
        return false;
    }
    file.slot = createTemporary(file.temporaryName, file.descriptor);
    if (file.slot < 0) {
        error = cannotWrite(target, errno);
        return false;
    }
    return true;
}

bool finishAtomicFile(AtomicFile &file, std::string &error) {
    if (file.descriptor < 0) {
        return true;
    }
    // Synced before the rename, so a crash can never leave the new name on
    // an empty file.
    int code = fsync(file.descriptor) == 0 ? 0 : errno;
    if (close(file.descriptor) != 0 && code == 0) {
        code = errno;
    }
    file.descriptor = -1;
    if (code != 0) {
        error = cannotWrite(file.target, code);
        return false;
    }
    return true;
}

bool writeAtomicFile(AtomicFile &file, const void *data, std::size_t size, std::string &error) {
    if (!writeAll(file.descriptor, data, size)) {
        error = cannotWrite(file.target, errno);
        return false;
    }
    return true;
}

bool commitAtomicFile(AtomicFile &file, std::string &error) {
    std::vector<AtomicFile> one(1, file);
    file.descriptor = -1;
    file.slot = -1;
    AtomicFile &only = one.front();
    if (!finishAtomicFile(only, error) || !directoryInPlace(one, error) ||
        !beginDirectoryCommit(only.target, false, error)) {
        discardAtomicFile(only);
        return false;
    }
    int directory = runDirectory();
    // One rename is whole by itself: the last run to rename wins. Under the
    // lock, so it never lands between a set's backups and its commit point,
    // where the set's rollback would put the earlier file over it.
    holdInterruptions();
    keepMode(directory, only.targetName.c_str(), only.temporaryName, 1);
    bool renamed = heldInterruption() == 0 &&
                   renameat(directory, only.temporaryName, directory, only.targetName.c_str()) == 0;
    if (!renamed) {
        error = targetError(only.target, errno);
        discardAtomicFile(only);
        endDirectoryCommit();
        releaseInterruptions();
        return false;
    }
    forgetTemporary(only.slot);
    only.slot = -1;
    // The rename is durable only once the directory is synced.
    bool synced = fsync(directory) == 0;
    int code = errno;
    endDirectoryCommit();
    if (!synced) {
        error = cannotWrite(only.target, code);
        return false;
    }
    return true;
}

void discardAtomicFile(AtomicFile &file) {
    if (file.descriptor >= 0) {
        close(file.descriptor);
        file.descriptor = -1;
    }
    if (file.slot >= 0) {
        unlinkat(runDirectory(), file.temporaryName, 0);
        forgetTemporary(file.slot);
        file.slot = -1;
    }
}
