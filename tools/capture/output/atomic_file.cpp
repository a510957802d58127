// Temporary-then-rename writing. A set is put in place in three passes, with
// interrupting signals held off: hard links keep every old target under a
// second name (where the file system has none, the old file moves there), the
// renames follow, and if one fails the second names are renamed back, so no
// earlier file is ever lost; an unchangeable target is found by its link
// failing before anything moves.
#include "atomic_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

std::string cannotWrite(const std::string &target, int code) {
    return "cannot write '" + target + "': " + std::strerror(code);
}

void splitPath(const std::string &path, std::string &directory, std::string &name) {
    std::size_t slash = path.rfind('/');
    directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the file at name in directory carries the immutable or the
// append-only flag, which even root cannot rename over.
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
        error = cannotWrite(target, EISDIR);
        return false;
    }
    if (S_ISREG(info.st_mode) && isUnchangeable(directory, name.c_str())) {
        error = cannotWrite(target, EPERM);
        return false;
    }
    return true;
}

// An existing file's permission bits, given to the temporary before it
// takes the file's place.
void keepMode(int directory, const AtomicFile &file) {
    struct stat info = {};
    if (fstatat(directory, file.targetName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode)) {
        // Best effort: where the bits cannot be given, the new file keeps
        // the temporary's own mode.
        if (fchmodat(directory, file.temporaryName, info.st_mode & 07777, 0) != 0) {
            return;
        }
    }
}

struct Backup {
    char name[temporaryNameSize] = {};
    bool made = false;   // the target's old file also has this name
    bool moved = false;  // ... and only this one, until it is renamed back
};

void nameBackup(Backup &backup, unsigned number, unsigned attempt) {
    std::snprintf(backup.name, sizeof backup.name, ".logo-capture-%ld-%u.old",
                  static_cast<long>(getpid()), number * 100 + attempt);
}

// Without hard links the old file itself moves to the second name, under a
// name nothing else has, and is renamed back if the set cannot be put in place.
bool moveAside(int directory, const AtomicFile &file, unsigned number, Backup &backup) {
    struct stat info = {};
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        nameBackup(backup, number, attempt);
        if (fstatat(directory, backup.name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
            continue;
        }
        if (renameat(directory, file.targetName.c_str(), directory, backup.name) != 0) {
            return false;
        }
        backup.made = true;
        backup.moved = true;
        return true;
    }
    errno = EEXIST;
    return false;
}

// A second name for the target's current file, if it has one; false when the
// target must not be replaced. Without hard links (EPERM on file systems that
// have none) a plain file is moved to the second name instead.
bool makeBackup(int directory, const AtomicFile &file, unsigned number, Backup &backup,
                std::string &error) {
    struct stat info = {};
    if (fstatat(directory, file.targetName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return true;
    }
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        nameBackup(backup, number, attempt);
        if (linkat(directory, file.targetName.c_str(), directory, backup.name, 0) == 0) {
            backup.made = true;
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    int code = errno;
    if ((code == EPERM || code == EOPNOTSUPP) && !S_ISDIR(info.st_mode) &&
        !isUnchangeable(directory, file.targetName.c_str())) {
        if (moveAside(directory, file, number, backup)) {
            return true;
        }
        code = errno;
    }
    error = cannotWrite(file.target, code);
    return false;
}

// Old files that were moved aside go back to their names.
void restoreMoved(int directory, std::vector<AtomicFile> &files, std::vector<Backup> &backups,
                  std::size_t from) {
    for (std::size_t j = from; j < files.size(); ++j) {
        if (backups[j].moved &&
            renameat(directory, backups[j].name, directory, files[j].targetName.c_str()) == 0) {
            backups[j].made = false;
            backups[j].moved = false;
        }
    }
}

bool renameAll(int directory, std::vector<AtomicFile> &files, std::vector<Backup> &backups,
               std::string &error) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!makeBackup(directory, files[i], static_cast<unsigned>(i), backups[i], error)) {
            restoreMoved(directory, files, backups, 0);
            return false;
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        keepMode(directory, files[i]);
        if (renameat(directory, files[i].temporaryName, directory, files[i].targetName.c_str()) ==
            0) {
            forgetTemporary(files[i].slot);
            files[i].slot = -1;
            continue;
        }
        error = cannotWrite(files[i].target, errno);
        // Back to the state before the run: old files under their names, new
        // names that had no file removed.
        for (std::size_t j = 0; j < i; ++j) {
            if (backups[j].made) {
                renameat(directory, backups[j].name, directory, files[j].targetName.c_str());
                backups[j].made = false;
                backups[j].moved = false;
            } else {
                unlinkat(directory, files[j].targetName.c_str(), 0);
            }
        }
        restoreMoved(directory, files, backups, i);
        return false;
    }
    return true;
}

}  // namespace

bool checkTargets(const std::vector<std::string> &targets, std::string &error) {
    std::string directory;
    std::string name;
    for (const std::string &target : targets) {
        splitPath(target, directory, name);
        if (!openRunDirectory(directory.c_str())) {
            error = cannotWrite(target, errno);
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
        error = cannotWrite(target, errno);
        return false;
    }
    file.slot = createTemporary(file.temporaryName, file.descriptor);
    if (file.slot < 0) {
        error = cannotWrite(target, errno);
        return false;
    }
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
                errno = EIO;
            }
            return false;
        }
        next += written;
        size -= static_cast<std::size_t>(written);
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
    return commitAtomicFiles(one, error);
}

bool commitAtomicFiles(std::vector<AtomicFile> &files, std::string &error) {
    for (AtomicFile &file : files) {
        if (!finishAtomicFile(file, error)) {
            for (AtomicFile &each : files) {
                discardAtomicFile(each);
            }
            return false;
        }
    }
    int directory = runDirectory();
    std::vector<Backup> backups(files.size());
    holdInterruptions();
    bool renamed = renameAll(directory, files, backups, error);
    for (std::size_t i = 0; i < files.size(); ++i) {
        // A moved file that could not go back is the only copy left: kept.
        if (backups[i].made && (renamed || !backups[i].moved)) {
            unlinkat(directory, backups[i].name, 0);
        }
        discardAtomicFile(files[i]);
    }
    // The renames are durable only once the directory is synced.
    if (renamed && fsync(directory) != 0) {
        error = cannotWrite(files.empty() ? std::string(".") : files.front().target, errno);
        renamed = false;
    }
    releaseInterruptions();
    return renamed;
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
