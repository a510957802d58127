// The record of a set being put in place: which target gets which new file
// and under which second name its earlier file is kept. Written and synced
// before the first name changes and removed once the last has, so a run that
// dies in between (SIGKILL, a crash, power loss) leaves what the next run into
// the directory needs to put the earlier set back. Used by atomic_file, and by
// run_files when a run first opens its directory.
#pragma once

#include <string>
#include <vector>

#include "output/run_files.h"

struct JournalEntry {
    std::string target;                      // the name in the directory
    char temporary[temporaryNameSize] = {};  // the new file until it is renamed
    char backup[temporaryNameSize] = {};     // the earlier file's second name; empty: none
};

// Writes the journal of entries into directory and syncs it and the
// directory. False with errno set; nothing is left then.
bool writeJournal(int directory, const std::vector<JournalEntry> &entries);

// The commit point: the journal goes, and the new names stand. False with
// errno set.
bool removeJournal(int directory);

// Puts every target of entries back as it was before the set: an earlier file
// returns from its second name, a new name that had no file is removed, and
// the temporaries go. Whatever point the commit had reached, and run again
// after it was itself cut short, it ends in the same state. False with errno
// set at the first step that fails; the rest is still tried.
bool rollBackEntries(int directory, const std::vector<JournalEntry> &entries);

// The journal a dead run left in directory, if any, rolled back and removed.
// Only called while holding the directory's lock, so no live run owns it.
// False with errno set when a journal is there and cannot be undone; it is
// kept for the next try.
bool recoverInterruptedCommit(int directory);
