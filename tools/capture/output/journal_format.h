// The bytes of the journal a set's commit writes before its first name
// changes: a header line, then each entry's target, temporary and backup
// names ended by NUL bytes, then a line with the count of entries and a hash
// of all before it. The journal lies in a directory that others may write
// into, so reading it is strict: every name a bare one of the tool's own
// forms, and no more entries than one run can write. Pure, so it is tested
// and fuzzed without files.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "output/run_file_names.h"

struct JournalEntry {
    std::string target;                      // a frame's name in the directory
    char temporary[temporaryNameSize] = {};  // the new file until it is renamed
    char backup[temporaryNameSize] = {};     // the earlier file's second name; empty: none
};

// The largest journal the tool can write: its header, the most entries a run
// has, each of the longest names, and the end line. A larger file is not read.
extern const std::size_t journalSizeLimit;

std::string encodeJournal(const std::vector<JournalEntry> &entries);

enum class JournalReading {
    whole,    // entries filled: a commit that may have changed names
    torn,     // no end line, or one that does not match: cut short while written
    foreign,  // whole, but not a journal of this tool's: reason says why
};

// Reads a journal's bytes. Never trusts a name it did not check.
JournalReading decodeJournal(const char *data, std::size_t size, std::vector<JournalEntry> &entries,
                             std::string &reason);
