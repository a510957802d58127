// The journal is one small file, .logo-capture-journal, in the run directory:
// a header line, then each entry's target, temporary and backup names ended
// by NUL bytes, then a line with the count of entries and a hash of all
// before it. A journal whose last line is missing or does not match was cut
// short while being written, before any name changed, and is simply removed.
#include "commit_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "output/atomic_file.h"
#include "output/write_all.h"

namespace {

const char journalName[] = ".logo-capture-journal";
const char journalHeader[] = "logo-capture journal 1\n";

// FNV-1a, 64 bits: enough to tell a whole journal from a torn one.
std::uint64_t hashOf(const std::string &text) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    return hash;
}

std::string trailerOf(const std::string &body, std::size_t count) {
    char line[64];
    std::snprintf(line, sizeof line, "end %zu %016llx\n", count,
                  static_cast<unsigned long long>(hashOf(body)));
    return line;
}

bool exists(int directory, const char *name) {
    struct stat info = {};
    return fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Removes name; a name already gone is no failure.
bool removeName(int directory, const char *name) {
    return unlinkat(directory, name, 0) == 0 || errno == ENOENT;
}

bool readJournal(int directory, std::string &text) {
    int descriptor = openat(directory, journalName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    char chunk[65536];
    ssize_t got = 0;
    while ((got = read(descriptor, chunk, sizeof chunk)) != 0) {
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            int code = errno;
            close(descriptor);
            errno = code;
            return false;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    close(descriptor);
    return true;
}

// The entries of a whole journal; false when it is torn or not one of ours.
bool parseJournal(const std::string &text, std::vector<JournalEntry> &entries) {
    std::size_t headerSize = sizeof journalHeader - 1;
    std::size_t end = text.rfind("end ");
    if (text.compare(0, headerSize, journalHeader) != 0 || end == std::string::npos ||
        end < headerSize) {
        return false;
    }
    std::vector<std::string> fields;
    std::size_t at = headerSize;
    while (at < end) {
        std::size_t stop = text.find('\0', at);
        if (stop == std::string::npos || stop >= end) {
            return false;
        }
        fields.push_back(text.substr(at, stop - at));
        at = stop + 1;
    }
    std::size_t count = fields.size() / 3;
    if (fields.size() % 3 != 0 || text.substr(end) != trailerOf(text.substr(0, end), count)) {
        return false;
    }
    for (std::size_t i = 0; i < fields.size(); i += 3) {
        JournalEntry entry;
        entry.target = fields[i];
        if (fields[i + 1].size() >= temporaryNameSize ||
            fields[i + 2].size() >= temporaryNameSize) {
            return false;
        }
        std::memcpy(entry.temporary, fields[i + 1].c_str(), fields[i + 1].size() + 1);
        std::memcpy(entry.backup, fields[i + 2].c_str(), fields[i + 2].size() + 1);
        entries.push_back(entry);
    }
    return true;
}

// One target back as it was; false with errno set when it cannot be.
bool rollBackEntry(int directory, const JournalEntry &entry) {
    bool ok = true;
    if (entry.backup[0] != '\0') {
        // Before the backup was made nothing had moved: the target is the
        // earlier file. After, the backup is the earlier file, and where the
        // target is still that same file rename does nothing, so the second
        // name is removed by hand.
        if (exists(directory, entry.backup)) {
            ok = renameat(directory, entry.backup, directory, entry.target.c_str()) == 0 &&
                 removeName(directory, entry.backup);
        }
    } else if (!exists(directory, entry.temporary) && exists(directory, entry.target.c_str())) {
        // The temporary is gone only once renamed: the target is the new file.
        ok = removeName(directory, entry.target.c_str());
    }
    int code = errno;
    ok = removeName(directory, entry.temporary) && ok;
    if (!ok && errno == ENOENT) {
        errno = code;
    }
    return ok;
}

}  // namespace

bool writeJournal(int directory, const std::vector<JournalEntry> &entries) {
    std::string text = journalHeader;
    for (const JournalEntry &entry : entries) {
        text += entry.target;
        text += '\0';
        text += entry.temporary;
        text += '\0';
        text += entry.backup;
        text += '\0';
    }
    text += trailerOf(text, entries.size());
    int descriptor =
        openat(directory, journalName, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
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

bool recoverInterruptedCommit(int directory) {
    std::string text;
    if (!readJournal(directory, text)) {
        return errno == ENOENT;
    }
    std::vector<JournalEntry> entries;
    // A torn journal was never synced, so no name had changed yet.
    if (parseJournal(text, entries) && !rollBackEntries(directory, entries)) {
        return false;
    }
    return removeJournal(directory);
}
