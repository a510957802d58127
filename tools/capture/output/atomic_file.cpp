// Temporary-then-rename writing. A single file is one rename. A set is put in
// place under the directory's lock, with interrupting signals held off, in
// passes each synced before the next: a journal of what is to change, hard
// links that keep every earlier target under a second name (where the file
// system has none, the earlier file moves there), then the renames. Removing
// the journal is the commit point; a failure or a signal before it renames
// the second names back, so no earlier file is ever lost, and a run that dies
// leaves the journal for the next one to do the same. An unchangeable target
// is found by its link failing before anything moves.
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

#include "commit_journal.h"
#include "output/write_all.h"

namespace {

std::string cannotWrite(const std::string &target, int code) {
    return "cannot write '" + target + "': " + std::strerror(code);
}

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

// The reason a target cannot be written, from the errno of the attempt.
std::string targetError(const std::string &target, int code) {
    if (code == ESTALE) {
        return movedDirectory(target);
    }
    if (code == EISDIR) {
        return "cannot write '" + target + "': it is a directory";
    }
    return cannotWrite(target, code);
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
        error = targetError(target, EISDIR);
        return false;
    }
    if (S_ISREG(info.st_mode) && isUnchangeable(directory, name.c_str())) {
        error = cannotWrite(target, EPERM);
        return false;
    }
    return true;
}

// The earlier file's permission bits (it is at the name earlier), given to
// the temporary before it takes the file's place.
void keepMode(int directory, const char *earlier, const char *temporary) {
    struct stat info = {};
    if (fstatat(directory, earlier, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
        // Best effort: where the bits cannot be given, the new file keeps
        // the temporary's own mode.
        if (fchmodat(directory, temporary, info.st_mode & 07777, 0) != 0) {
            return;
        }
    }
}

// The target's earlier file under the entry's second name: a hard link, or
// where the file system has none (EPERM, EOPNOTSUPP) the file itself moved
// there. False with the reason when the target must not be replaced.
bool makeBackup(int directory, const AtomicFile &file, const JournalEntry &entry,
                std::string &error) {
    if (entry.backup[0] == '\0' ||
        linkat(directory, entry.target.c_str(), directory, entry.backup, 0) == 0) {
        return true;
    }
    int code = errno;
    if ((code == EPERM || code == EOPNOTSUPP) && !isUnchangeable(directory, entry.target.c_str())) {
        if (renameat(directory, entry.target.c_str(), directory, entry.backup) == 0) {
            return true;
        }
        code = errno;
    }
    error = cannotWrite(file.target, code);
    return false;
}

// What the journal will hold: each target, its temporary and, where it has a
// file now, the second name that file keeps until the set stands.
std::vector<JournalEntry> entriesOf(int directory, const std::vector<AtomicFile> &files) {
    std::vector<JournalEntry> entries(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        entries[i].target = files[i].targetName;
        std::memcpy(entries[i].temporary, files[i].temporaryName, temporaryNameSize);
        struct stat info = {};
        if (fstatat(directory, files[i].targetName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            nameBackup(entries[i].backup, i);
            // Only a dead run of the same number can have left this name.
            if (fstatat(directory, entries[i].backup, &info, AT_SYMLINK_NOFOLLOW) == 0) {
                unlinkat(directory, entries[i].backup, 0);
            }
        }
    }
    return entries;
}

// The journal, then the second names, then the renames, each pass made
// durable before the next; then the commit point. Any failure, or a signal
// before the commit point, rolls every target back.
bool renameAll(int directory, std::vector<AtomicFile> &files, std::string &error) {
    std::vector<JournalEntry> entries = entriesOf(directory, files);
    if (!writeJournal(directory, entries)) {
        error = cannotWrite(files.front().target, errno);
        return false;
    }
    bool ok = true;
    for (std::size_t i = 0; ok && i < files.size(); ++i) {
        ok = heldInterruption() == 0 && makeBackup(directory, files[i], entries[i], error);
    }
    if (ok && fsync(directory) != 0) {
        error = cannotWrite(files.front().target, errno);
        ok = false;
    }
    for (std::size_t i = 0; ok && i < files.size(); ++i) {
        const char *earlier =
            entries[i].backup[0] != '\0' ? entries[i].backup : files[i].targetName.c_str();
        keepMode(directory, earlier, files[i].temporaryName);
        ok = heldInterruption() == 0;
        if (ok && renameat(directory, files[i].temporaryName, directory,
                           files[i].targetName.c_str()) != 0) {
            error = cannotWrite(files[i].target, errno);
            ok = false;
        }
    }
    if (ok && heldInterruption() == 0 && fsync(directory) == 0 && removeJournal(directory)) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            forgetTemporary(files[i].slot);
            files[i].slot = -1;
            if (entries[i].backup[0] != '\0') {
                unlinkat(directory, entries[i].backup, 0);
            }
        }
        return true;
    }
    // An interruption ends the process once the targets are back; any other
    // failure has its reason in error by now, or in errno.
    if (ok) {
        error = cannotWrite(files.front().target, errno);
    }
    // Where the way back fails part-way, the journal stays for the next run,
    // which tries again.
    if (rollBackEntries(directory, entries)) {
        removeJournal(directory);
    }
    return false;
}

// The run directory is still where the targets name it.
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

void discardAll(std::vector<AtomicFile> &files) {
    for (AtomicFile &file : files) {
        discardAtomicFile(file);
    }
}

}  // namespace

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
    if (!finishAtomicFile(only, error) || !directoryInPlace(one, error)) {
        discardAtomicFile(only);
        return false;
    }
    int directory = runDirectory();
    // One rename is whole by itself: the last run to rename wins.
    holdInterruptions();
    keepMode(directory, only.targetName.c_str(), only.temporaryName);
    bool renamed = heldInterruption() == 0 &&
                   renameat(directory, only.temporaryName, directory, only.targetName.c_str()) == 0;
    if (!renamed) {
        error = targetError(only.target, errno);
        discardAtomicFile(only);
        releaseInterruptions();
        return false;
    }
    forgetTemporary(only.slot);
    only.slot = -1;
    // The rename is durable only once the directory is synced.
    if (fsync(directory) != 0) {
        error = cannotWrite(only.target, errno);
        return false;
    }
    return true;
}

bool commitAtomicFiles(std::vector<AtomicFile> &files, std::string &error) {
    if (files.empty()) {
        return true;
    }
    for (AtomicFile &file : files) {
        if (!finishAtomicFile(file, error)) {
            discardAll(files);
            return false;
        }
    }
    if (!directoryInPlace(files, error)) {
        discardAll(files);
        return false;
    }
    int directory = runDirectory();
    // One set at a time in a directory; a commit a dead run left half done is
    // undone before this one starts.
    if (!lockRunDirectory()) {
        error = "cannot lock the output directory for '" + files.front().target +
                "': " + std::strerror(errno);
        discardAll(files);
        return false;
    }
    if (!recoverInterruptedCommit(directory)) {
        error = "cannot undo what an interrupted earlier run left for '" + files.front().target +
                "': " + std::strerror(errno);
        discardAll(files);
        unlockRunDirectory();
        return false;
    }
    holdInterruptions();
    bool renamed = renameAll(directory, files, error);
    discardAll(files);
    unlockRunDirectory();
    if (!renamed) {
        releaseInterruptions();
    }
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
