// Files that appear whole or not at all: written under a short temporary name
// in the target's own directory, synced, then renamed over the target, one
// file (atomic_file.cpp) or a whole set at once (set_commit.cpp). Used by
// main and by the PNG, GIF, WebP and video writers.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "output/run_file_names.h"

struct AtomicFile {
    std::string target;      // the path asked for
    std::string targetName;  // the last part of target
    char temporaryName[temporaryNameSize] = {};
    int slot = -1;  // the temporary's entry in the run's file list
    int descriptor = -1;
};

// What can be known before any work: every target's directory exists and
// takes new files, and no target is a directory, unchangeable or a name
// longer than the file system allows. All targets share one directory.
// False with one line naming the first target that cannot be written.
[[nodiscard]] bool checkTargets(const std::vector<std::string> &targets, std::string &error);

// Creates the temporary file beside target; false with a reason when it cannot.
[[nodiscard]] bool openAtomicFile(const std::string &target, AtomicFile &file, std::string &error);

// Writes all of data to the temporary; false with the system's reason.
[[nodiscard]] bool writeAtomicFile(AtomicFile &file, const void *data, std::size_t size,
                                   std::string &error);

// Syncs and closes the temporary, so a long set holds no descriptor per file;
// the commit does it for a file still open.
[[nodiscard]] bool finishAtomicFile(AtomicFile &file, std::string &error);

// Puts the finished temporary in place of its target by one rename under the
// directory's lock, keeping the mode of a file of this user's that was there;
// of runs writing one target the last to rename wins. A symbolic link at the target is replaced
// itself (what it points to is left alone), and a name with other hard links gets a file of its
// own. On failure the temporary is removed and the target kept; an interrupting signal before the
// rename ends the process that way too.
[[nodiscard]] bool commitAtomicFile(AtomicFile &file, std::string &error);

// The same for a whole set, under the directory's lock and with a journal, so
// that every target gets its new file or every target keeps what it had,
// even if the process dies on the way (the next commit into the directory
// puts the earlier set back). An interrupting signal before the commit point
// restores the earlier set and ends the process by the signal.
[[nodiscard]] bool commitAtomicFiles(std::vector<AtomicFile> &files, std::string &error);

// Removes the temporary after a failed write; harmless when already gone.
void discardAtomicFile(AtomicFile &file);
