// A set is put in place under the directory's lock, with interrupting
// signals held off, in passes each synced before the next: a journal of what
// is to change, hard links that keep every earlier target under a second name
// (where the file system has none, the earlier file moves there), then the
// renames. Removing the journal is the commit point; a failure or a signal
// before it renames the second names back, so no earlier file is ever lost,
// and a run that dies leaves the journal for the next commit to do the same.
// An unchangeable target is found by its link failing before anything moves.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "atomic_file_parts.h"
#include "commit_journal.h"
#include "output/atomic_file.h"
#include "output/directory_commit.h"
#include "output/run_files.h"

namespace {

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
            nameBackup(entries[i].backup, static_cast<long>(getpid()), i);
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
    // Another user's name planted at a target since the targets were checked
    // could be linked but neither replaced nor removed again: refused before
    // anything is written.
    for (const AtomicFile &file : files) {
        error = othersNameInTheWay(directory, file.target, file.targetName.c_str());
        if (!error.empty()) {
            return false;
        }
    }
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
        // An earlier file kept under a second name has two names now.
        keepMode(directory, earlier, files[i].temporaryName, entries[i].backup[0] != '\0' ? 2 : 1);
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

void discardAll(std::vector<AtomicFile> &files) {
    for (AtomicFile &file : files) {
        discardAtomicFile(file);
    }
}

}  // namespace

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
    // One commit at a time in a directory; a commit a dead run left half done
    // is undone before this one starts.
    if (!beginDirectoryCommit(files.front().target, true, error)) {
        discardAll(files);
        return false;
    }
    holdInterruptions();
    bool renamed = renameAll(runDirectory(), files, error);
    discardAll(files);
    endDirectoryCommit();
    if (!renamed) {
        releaseInterruptions();
    }
    return renamed;
}
