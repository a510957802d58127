// Every check is on the whole name, so a name with a slash, a dot-dot or
// anything after the suffix is never taken for one of the tool's own.
#include "output/run_file_names.h"

#include <cstdio>
#include <cstring>

namespace {

const char ownPrefix[] = ".logo-capture-";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the run of digits at text, 0 when it starts with a zero
// (the tool never writes one there) or has none.
std::size_t countDigits(const char *text, std::size_t most) {
    std::size_t count = 0;
    while (count <= most && isDigit(text[count])) {
        ++count;
    }
    return count > most ? 0 : count;
}

// PID-N followed by suffix and nothing else; the process number, or 0.
long ownerBefore(const char *name, const char *suffix) {
    if (std::strlen(name) >= temporaryNameSize ||
        std::strncmp(name, ownPrefix, sizeof ownPrefix - 1) != 0) {
        return 0;
    }
    const char *at = name + sizeof ownPrefix - 1;
    std::size_t pidDigits = countDigits(at, 10);
    if (pidDigits == 0 || at[0] == '0' || at[pidDigits] != '-') {
        return 0;
    }
    long owner = 0;
    for (std::size_t i = 0; i < pidDigits; ++i) {
        owner = owner * 10 + (at[i] - '0');
        if (owner > 2147483647L) {
            return 0;
        }
    }
    const char *counter = at + pidDigits + 1;
    std::size_t counterDigits = countDigits(counter, 10);
    if (counterDigits == 0 || (counter[0] == '0' && counterDigits > 1)) {
        return 0;
    }
    return std::strcmp(counter + counterDigits, suffix) == 0 ? owner : 0;
}

}  // namespace

void nameTemporary(char (&name)[temporaryNameSize], long process, unsigned counter) {
    std::snprintf(name, temporaryNameSize, ".logo-capture-%ld-%u.tmp", process, counter);
}

void nameBackup(char (&name)[temporaryNameSize], long process, std::size_t index) {
    std::snprintf(name, temporaryNameSize, ".logo-capture-%ld-%zu.old", process, index);
}

long runFileOwner(const char *name) {
    long owner = ownerBefore(name, ".tmp");
    return owner != 0 ? owner : ownerBefore(name, ".old");
}

bool isTemporaryName(const std::string &name) {
    return name.size() == std::strlen(name.c_str()) && ownerBefore(name.c_str(), ".tmp") != 0;
}

bool isBackupName(const std::string &name) {
    return name.size() == std::strlen(name.c_str()) && ownerBefore(name.c_str(), ".old") != 0;
}

bool isSequenceName(const std::string &name) {
    const char prefix[] = "step-";
    const char suffix[] = ".png";
    std::size_t digits = name.size() - (sizeof prefix - 1) - (sizeof suffix - 1);
    if (name.size() < sizeof prefix + sizeof suffix + 2 || name.size() > sequenceNameSize ||
        name.compare(0, sizeof prefix - 1, prefix) != 0 ||
        name.compare(name.size() - (sizeof suffix - 1), std::string::npos, suffix) != 0) {
        return false;
    }
    for (std::size_t i = 0; i < digits; ++i) {
        if (!isDigit(name[sizeof prefix - 1 + i])) {
            return false;
        }
    }
    return digits >= 4 && digits <= 10;
}
