// What every commit into the run directory does first and last: take the
// directory's lock (waiting as the run was told), undo a set's commit that a
// dead run left half done, and remove what dead runs left behind; then, once
// the names are in place, let the lock go. One file or a set, every commit
// goes through here, so a single picture can never land between a set's
// backups and its commit point. Used by atomic_file and set_commit.
#pragma once

#include <string>

#include "output/directory_lock.h"

// How long commits wait for the lock and where their lines go (the notice
// also says that a journal in the way was left alone). Set once by main,
// before any file.
void setCommitWait(const LockWait &wait);

// For a commit into the run directory, whose targets lie at targetPath's
// directory. A set (forSet) refuses to go on past a journal that is not this
// tool's, since it would write its own there; a single file says it leaves
// one alone and goes on. False with one line in error, the lock not held.
[[nodiscard]] bool beginDirectoryCommit(const std::string &targetPath, bool forSet,
                                        std::string &error);
void endDirectoryCommit();

// Removes the temporaries and backups (.logo-capture-PID-N.tmp or .old) of
// runs whose process has gone: regular files of this user's, never through a
// link. Called with the directory's lock held, after any half-done commit is
// rolled back, since that may need the backups.
void removeStaleRunFiles(int directory);
