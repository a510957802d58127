// The journal's reader on any bytes: it never crashes, never reads past the
// input, and what it takes for a whole journal names only bare names of the
// tool's own forms and is exactly what the writer makes of those entries. The
// input is read as it is and, so that the names behind the hash are reached
// too, once more as a body with the end line its hash calls for.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "journal_format.h"

namespace {

void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

bool isBare(const std::string &name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

// The end line a writer would give body: the count of its entries and the
// FNV-1a hash of all of it.
std::string withEndLine(const std::string &body) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (char c : body) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    std::size_t names = 0;
    for (std::size_t i = std::min<std::size_t>(body.size(), 23); i < body.size(); ++i) {
        names += body[i] == '\0' ? 1 : 0;
    }
    char line[64];
    std::snprintf(line, sizeof line, "end %zu %016llx\n", names / 3,
                  static_cast<unsigned long long>(hash));
    return body + line;
}

void check(const char *bytes, std::size_t size) {
    std::vector<JournalEntry> entries;
    std::string reason;
    JournalReading reading = decodeJournal(bytes, size, entries, reason);
    if (reading != JournalReading::whole) {
        require(entries.empty());
        require(reading == JournalReading::torn || !reason.empty());
        return;
    }
    require(entries.size() <= static_cast<std::size_t>(maxRunFiles));
    for (const JournalEntry &entry : entries) {
        require(isBare(entry.target) && isSequenceName(entry.target));
        require(isBare(entry.temporary) && isTemporaryName(entry.temporary));
        require(entry.backup[0] == '\0' || (isBare(entry.backup) && isBackupName(entry.backup)));
    }
    require(encodeJournal(entries) == std::string(bytes, size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string input(reinterpret_cast<const char *>(data), size);
    check(input.data(), input.size());
    std::string ended = withEndLine(input);
    check(ended.data(), ended.size());
    return 0;
}
