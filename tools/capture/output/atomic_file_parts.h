// What the single file's commit (atomic_file) and the set's (set_commit)
// share: the lines that name a target's failure, the test for a file not even
// root may replace, the earlier file's mode given to its successor, and the
// check that the run directory is still where the targets name it. Internal
// to these two units.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "output/atomic_file.h"

std::string cannotWrite(const std::string &target, int code);

// The reason a target cannot be written, from the errno of the attempt.
std::string targetError(const std::string &target, int code);

// Whether the file at name in directory carries the immutable or the
// append-only flag, which even root cannot rename over.
bool isUnchangeable(int directory, const char *name);

// The earlier file's permission bits (it is at the name earlier, with at most
// names links), given to the temporary before it takes the file's place.
void keepMode(int directory, const char *earlier, const char *temporary, nlink_t names);

// Why the name in a sticky directory of another user's cannot be replaced
// (another user's file is there), or empty when it can be.
std::string othersNameInTheWay(int directory, const std::string &target, const char *name);

// The run directory is still where the targets name it; false with the line.
bool directoryInPlace(const std::vector<AtomicFile> &files, std::string &error);
