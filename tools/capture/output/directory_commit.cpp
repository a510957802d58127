// A run whose process is alive but another user's is alive too: kill(pid, 0)
// then fails with EPERM, not ESRCH, and its files stay.
#include "output/directory_commit.h"

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "commit_journal.h"
#include "output/run_file_names.h"
#include "output/run_files.h"

namespace {

// Every commit into a directory runs between beginDirectoryCommit and endDirectoryCommit. Begin
// takes the directory's lock, undoes a dead run's journal and then sweeps that run's leftovers;
// when it returns true the lock stays held in heldLock until end is called. Both variables are
// process-wide, so one commit can be open at a time.
LockWait commitWait;
int heldLock = -1;

// "out/a.gif" gives "out", "a.gif" gives "." and "/a.gif" gives "/", where cutting at the slash
// would leave an empty path.
std::string directoryOf(const std::string &path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool isDeadRunsFile(int directory, const dirent &entry, long self) {
    long owner = runFileOwner(entry.d_name);
    if (owner == 0 || owner == self) {
        return false;
    }
    // Not following links makes a symbolic link fail the regular-file test, whatever it points to.
    struct stat info = {};
    if (fstatat(directory, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        return false;
    }
    // Signal 0 sends nothing and only asks whether the process exists. A number since reused by
    // another process keeps the file.
    return kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH;
}

}  // namespace

void setCommitWait(const LockWait &wait) { commitWait = wait; }

bool beginDirectoryCommit(const std::string &targetPath, bool forSet, std::string &error) {
    int directory = runDirectory();
    std::string path = directoryOf(targetPath);
    heldLock = lockDirectory(directory, path, commitWait, error);
    if (heldLock < 0) {
        return false;
    }
    std::string why;
    std::string journal = path + "/" + journalName;
    switch (recoverInterruptedCommit(directory, why)) {
        // The sweep waits until no journal is left, as a journal's entries refer to files the dead
        // run left behind.
        case Recovery::clean: removeStaleRunFiles(directory); return true;
        case Recovery::failed:
            error = "cannot undo what an interrupted earlier run left in '" + journal +
                    "': " + std::strerror(errno);
            break;
        case Recovery::foreign:
            // A single file needs no journal, so it goes ahead under the lock, without the sweep.
            // A set must create its own journal under this very name.
            if (!forSet) {
                if (commitWait.notice != nullptr) {
                    commitWait.notice("left alone '" + journal +
                                      "', not a journal of this tool: " + why);
                }
                return true;
            }
            error = "cannot put the set in place: '" + journal +
                    "' is in the way, not a journal of this tool: " + why;
            break;
    }
    endDirectoryCommit();
    return false;
}

void endDirectoryCommit() {
    unlockDirectory(heldLock);
    // With -1 here a repeated call does nothing, since unlockDirectory ignores negative
    // descriptors.
    heldLock = -1;
}

void removeStaleRunFiles(int directory) {
    // closedir closes the descriptor it was given, so the listing gets one of its own and the
    // caller's stays open.
    int listing = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *entries = listing < 0 ? nullptr : fdopendir(listing);
    if (entries == nullptr) {
        if (listing >= 0) {
            close(listing);
        }
        return;
    }
    long self = static_cast<long>(getpid());
    while (const dirent *entry = readdir(entries)) {
        if (isDeadRunsFile(directory, *entry, self)) {
            unlinkat(directory, entry->d_name, 0);
        }
    }
    closedir(entries);
}
