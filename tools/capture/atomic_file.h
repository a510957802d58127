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

// Writes all of data to the temporary; false with the system's reason.
bool writeAtomicFile(AtomicFile &file, const void *data, std::size_t size, std::string &error);

// Renames the finished temporary onto the target; on failure removes it.
bool commitAtomicFile(AtomicFile &file, std::string &error);

// Removes the temporary after a failed write; harmless when already gone.
void discardAtomicFile(AtomicFile &file);

// write(2) until all of data is out; false with errno set when it fails.
bool writeAll(int descriptor, const void *data, std::size_t size);
