// A torn journal was never synced, so no name had changed when it was cut
// short: the hash tells it from a whole one. Only a whole journal's names
// are judged, and a single name out of form makes the whole journal foreign.
#include "journal_format.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

const char journalHeader[] = "logo-capture journal 1\n";
// "end ", the count (at most maxRunFiles), a space, 16 hex digits, newline.
const std::size_t endLineSize = 4 + 5 + 1 + 16 + 1;

// FNV-1a, 64 bits: enough to tell a whole journal from a torn one.
std::uint64_t hashOf(const char *data, std::size_t size) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ static_cast<unsigned char>(data[i])) * 1099511628211ULL;
    }
    return hash;
}

std::string endLineOf(const char *body, std::size_t size, std::size_t count) {
    char line[64];
    std::snprintf(line, sizeof line, "end %zu %016llx\n", count,
                  static_cast<unsigned long long>(hashOf(body, size)));
    return line;
}

// Why an entry's names are not ones this tool writes, or empty when they are.
std::string entryFault(const std::string &target, const std::string &temporary,
                       const std::string &backup) {
    if (!isSequenceName(target)) {
        return "names '" + target + "', which is not a frame of this tool";
    }
    if (!isTemporaryName(temporary)) {
        return "names '" + temporary + "', which is not a temporary of this tool";
    }
    if (!backup.empty() && !isBackupName(backup)) {
        return "names '" + backup + "', which is not a backup of this tool";
    }
    return "";
}

}  // namespace

const std::size_t journalSizeLimit =
    (sizeof journalHeader - 1) +
    static_cast<std::size_t>(maxRunFiles) * (sequenceNameSize + 2 * temporaryNameSize) +
    endLineSize;

std::string encodeJournal(const std::vector<JournalEntry> &entries) {
    std::string text = journalHeader;
    for (const JournalEntry &entry : entries) {
        text += entry.target;
        text += '\0';
        text += entry.temporary;
        text += '\0';
        text += entry.backup;
        text += '\0';
    }
    return text + endLineOf(text.data(), text.size(), entries.size());
}

JournalReading decodeJournal(const char *data, std::size_t size, std::vector<JournalEntry> &entries,
                             std::string &reason) {
    entries.clear();
    std::string text(data, size);
    std::size_t headerSize = sizeof journalHeader - 1;
    std::size_t end = text.rfind("end ");
    if (end == std::string::npos || end < headerSize) {
        return JournalReading::torn;
    }
    std::vector<std::string> fields;
    for (std::size_t at = headerSize; at < end;) {
        std::size_t stop = text.find('\0', at);
        if (stop == std::string::npos || stop >= end) {
            return JournalReading::torn;
        }
        fields.push_back(text.substr(at, stop - at));
        at = stop + 1;
    }
    if (fields.size() % 3 != 0 || text.substr(end) != endLineOf(data, end, fields.size() / 3)) {
        return JournalReading::torn;
    }
    if (text.compare(0, headerSize, journalHeader) != 0) {
        reason = "it does not start as a journal of this tool";
        return JournalReading::foreign;
    }
    if (fields.size() / 3 > static_cast<std::size_t>(maxRunFiles)) {
        reason = "it lists more files than one run writes";
        return JournalReading::foreign;
    }
    for (std::size_t i = 0; i < fields.size(); i += 3) {
        reason = entryFault(fields[i], fields[i + 1], fields[i + 2]);
        if (!reason.empty()) {
            entries.clear();
            return JournalReading::foreign;
        }
        JournalEntry entry;
        entry.target = fields[i];
        std::memcpy(entry.temporary, fields[i + 1].c_str(), fields[i + 1].size() + 1);
        std::memcpy(entry.backup, fields[i + 2].c_str(), fields[i + 2].size() + 1);
        entries.push_back(entry);
    }
    return JournalReading::whole;
}
