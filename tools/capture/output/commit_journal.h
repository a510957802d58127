// The journal file of a set being put in place: which target gets which new
// file and under which second name its earlier file is kept. Written and
// synced before the first name changes and removed once the last has, so a
// run that dies in between (SIGKILL, a crash, power loss) leaves what the
// next commit into the directory needs to put the earlier set back. Only a
// journal that is the tool's own, by the file itself and by every name in
// it, is ever acted upon. Used by directory_commit and set_commit.
#pragma once

#include <string>
#include <vector>

#include "journal_format.h"

extern const char journalName[];

// Writes the journal of entries into directory as a new file and syncs it and
// the directory. False with errno set (EEXIST: a journal is there already);
// nothing is left then.
bool writeJournal(int directory, const std::vector<JournalEntry> &entries);

// The commit point: the journal goes, and the new names stand. False with
// errno set.
bool removeJournal(int directory);

// Puts every target of entries back as it was before the set: an earlier file
// returns from its second name, a new name that had no file is removed, and
// the temporaries go. Whatever point the commit had reached, and run again
// after it was itself cut short, it ends in the same state. Every entry is
// tried, whatever failed before it; false with the first failure's errno.
bool rollBackEntries(int directory, const std::vector<JournalEntry> &entries);

enum class Recovery {
    clean,    // no journal is there now: none was, or it was undone and removed
    foreign,  // a journal not of this tool's is there, left alone; why says what it is
    failed,   // this tool's journal could not be undone (errno); it is kept for the next try
};

// The journal a dead run left in directory, if any, rolled back and removed.
// Only called while holding the directory's lock, so no live run owns it.
Recovery recoverInterruptedCommit(int directory, std::string &why);
