// Files that appear whole or not at all: written under a temporary name in the
// target's own directory, then renamed over the target. Used by the PNG and
// GIF writers.
#pragma once

#include <cstdio>
#include <string>

struct AtomicFile {
    std::string target;
    std::string temporary;
    int descriptor = -1;
};

// Creates the temporary file beside target; false with a reason when it cannot.
bool openAtomicFile(const std::string &target, AtomicFile &file, std::string &error);

// Renames the finished temporary onto the target; on failure removes it.
bool commitAtomicFile(AtomicFile &file, std::string &error);

// Removes the temporary after a failed write; harmless when already gone.
void discardAtomicFile(AtomicFile &file);
