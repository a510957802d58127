// The run directory's lock, which one commit at a time holds while it changes
// names there. Anyone who can read a directory can lock it, so a wait is never
// silent: after a second the run says whom it waits for, and it waits no
// longer than the run was told to. Used by directory_commit.
#pragma once

#include <sys/types.h>

#include <string>

// How long a run waits for the lock and how it says so: seconds < 0 waits
// for as long as it takes; notice prints one line (null for none).
struct LockWait {
    double seconds = -1;
    void (*notice)(const std::string &line) = nullptr;
};

// Locks the directory open at directory (path names it in the lines), waiting
// as wait allows. The lock's own descriptor, or -1 with one line in error.
int lockDirectory(int directory, const std::string &path, const LockWait &wait, std::string &error);
void unlockDirectory(int lockDescriptor);

// The process that holds the lock on the file device:inode according to the
// text of /proc/locks, or 0 when it names none (or only waiting ones).
long lockHolder(const std::string &locks, unsigned major, unsigned minor, unsigned long inode);
