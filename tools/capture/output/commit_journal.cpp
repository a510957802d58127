// The journal is trusted only when the file is one this tool can have made:
// a regular file (opened without following a link or waiting on a FIFO),
// owned by this user, writable by nobody else, with one name, and no larger
// than the largest journal a run writes. Anything else in its place is named
// and left alone: another user who can write into the directory can make a
// run refuse, never make it rename or remove a name the journal lists.
#include "commit_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "output/write_all.h"

const char journalName[] = ".logo-capture-journal";

namespace {

bool statName(int directory, const char *name, struct stat &info) {
    return fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool exists(int directory, const char *name) {
    struct stat info = {};
    return statName(directory, name, info);
}

// A regular file of this user's: what a second name made by this tool is.
// Anything else is not renamed over a target.
bool isOwnFile(int directory, const char *name) {
    struct stat info = {};
    return statName(directory, name, info) && S_ISREG(info.st_mode) && info.st_uid == geteuid();
}

// Reads up to size bytes; text keeps what there was. False with errno set.
bool readAtMost(int descriptor, std::string &text, std::size_t size) {
    text.resize(size);
    std::size_t got = 0;
    while (got < size) {
        ssize_t part = read(descriptor, &text[got], size - got);
        if (part < 0 && errno == EINTR) {
            continue;
        }
        if (part < 0) {
            return false;
        }
        if (part == 0) {
            break;
        }
        got += static_cast<std::size_t>(part);
    }
    text.resize(got);
    return true;
}

// Removes name; a name already gone is no failure.
bool removeName(int directory, const char *name) {
    return unlinkat(directory, name, 0) == 0 || errno == ENOENT;
}

std::string kindOf(mode_t mode) {
    return S_ISDIR(mode)    ? "a directory"
           : S_ISFIFO(mode) ? "a FIFO"
           : S_ISSOCK(mode) ? "a socket"
           : S_ISCHR(mode)  ? "a character device"
           : S_ISBLK(mode)  ? "a block device"
                            : "not a regular file";
}

enum class Opened { none, own, foreign, failed };

// The journal's bytes when the file is this tool's; why it is not otherwise.
Opened readOwnJournal(int directory, std::string &text, std::string &why) {
    int descriptor =
        openat(directory, journalName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT) {
            return Opened::none;
        }
        if (errno == ELOOP) {
            why = "it is a symbolic link";
            return Opened::foreign;
        }
        if (errno == EACCES) {
            why = "this user cannot read it";
            return Opened::foreign;
        }
        return Opened::failed;
    }
    struct stat info = {};
    Opened verdict = Opened::own;
    if (fstat(descriptor, &info) != 0) {
        verdict = Opened::failed;
    } else if (!S_ISREG(info.st_mode)) {
        why = "it is " + kindOf(info.st_mode);
        verdict = Opened::foreign;
    } else if (info.st_uid != geteuid()) {
        why = "it belongs to user " + std::to_string(info.st_uid);
        verdict = Opened::foreign;
    } else if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        why = "others may write to it";
        verdict = Opened::foreign;
    } else if (info.st_nlink != 1) {
        why = "it has other names";
        verdict = Opened::foreign;
    } else if (static_cast<unsigned long long>(info.st_size) > journalSizeLimit) {
        why = "it is larger than any journal of this tool (" + std::to_string(info.st_size) +
              " bytes)";
        verdict = Opened::foreign;
    }
    if (verdict == Opened::own) {
        // The file may have grown since fstat: what lies past that is not read.
        verdict = readAtMost(descriptor, text, static_cast<std::size_t>(info.st_size))
                      ? Opened::own
                      : Opened::failed;
    }
    int code = errno;
    close(descriptor);
    errno = code;
    return verdict;
}

// The temporary as this tool made it: a regular file of this user's with one
// name. Once it was renamed over its target, whatever is found at its name
// is not one (another user's, or a second name of some file of this user's).
bool isOwnTemporary(int directory, const char *name) {
    struct stat info = {};
    return statName(directory, name, info) && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
           info.st_nlink == 1;
}

bool sameFile(int directory, const char *first, const char *second) {
    struct stat one = {};
    struct stat other = {};
    return statName(directory, first, one) && statName(directory, second, other) &&
           one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// One target back as it was; false with errno set when it cannot be.
bool rollBackEntry(int directory, const JournalEntry &entry) {
    bool replaced = !isOwnTemporary(directory, entry.temporary);
    const char *target = entry.target.c_str();
    bool ok = true;
    if (entry.backup[0] != '\0' && !replaced && exists(directory, target)) {
        // Nothing moved: the target is the earlier file. Its second name, if
        // made, is that same file and goes. Anything else at that name was
        // put there by someone else while the links were made, and is never
        // renamed over the earlier file.
        if (sameFile(directory, entry.backup, target)) {
            ok = removeName(directory, entry.backup);
        }
    } else if (entry.backup[0] != '\0') {
        // The earlier file is at its second name: kept there as a link when
        // the target was replaced, or moved there where the file system has
        // no links. A second name that is not this user's own file was not
        // made by this tool and is not put over the target.
        if (exists(directory, entry.backup) && !isOwnFile(directory, entry.backup)) {
            errno = EPERM;
            ok = false;
        } else if (exists(directory, entry.backup)) {
            ok = renameat(directory, entry.backup, directory, target) == 0 &&
                 removeName(directory, entry.backup);
        }
    } else if (replaced && exists(directory, target)) {
        ok = removeName(directory, target);
    }
    if (!replaced) {
        int code = errno;
        ok = removeName(directory, entry.temporary) && ok;
        if (!ok && errno == ENOENT) {
            errno = code;
        }
    }
    return ok;
}

}  // namespace

bool writeJournal(int directory, const std::vector<JournalEntry> &entries) {
    std::string text = encodeJournal(entries);
    // O_EXCL: the lock's holder has removed any journal of its own before, so
    // whatever is there is not one to write through.
    int descriptor =
        openat(directory, journalName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return false;
    }
    bool ok = writeAll(descriptor, text.data(), text.size()) && fsync(descriptor) == 0;
    int code = errno;
    ok = close(descriptor) == 0 && ok;
    if (!ok || fsync(directory) != 0) {
        code = ok ? errno : code;
        unlinkat(directory, journalName, 0);
        errno = code;
        return false;
    }
    return true;
}

bool removeJournal(int directory) {
    return unlinkat(directory, journalName, 0) == 0 && fsync(directory) == 0;
}

bool rollBackEntries(int directory, const std::vector<JournalEntry> &entries) {
    bool ok = true;
    int code = 0;
    for (const JournalEntry &entry : entries) {
        if (!rollBackEntry(directory, entry) && ok) {
            ok = false;
            code = errno;
        }
    }
    if (ok && fsync(directory) != 0) {
        return false;
    }
    errno = code;
    return ok;
}

Recovery recoverInterruptedCommit(int directory, std::string &why) {
    std::string text;
    switch (readOwnJournal(directory, text, why)) {
        case Opened::none: return Recovery::clean;
        case Opened::foreign: return Recovery::foreign;
        case Opened::failed: return Recovery::failed;
        case Opened::own: break;
    }
    std::vector<JournalEntry> entries;
    switch (decodeJournal(text.data(), text.size(), entries, why)) {
        case JournalReading::foreign: return Recovery::foreign;
        case JournalReading::whole:
            if (!rollBackEntries(directory, entries)) {
                return Recovery::failed;
            }
            break;
        case JournalReading::torn: break;
    }
    return removeJournal(directory) ? Recovery::clean : Recovery::failed;
}
