// Standard output as the tool uses it: the verdict of --check, --help and
// --version text, and the picture of --out -. Writes that fail are the run's
// failure, and a descriptor set non-blocking by whoever shares it is waited
// on rather than given up on. Used by main, png_files and stack_check.
#pragma once

#include <cstddef>
#include <string>

// Writes all of data to standard output; false with one line's reason
// ("cannot write WHAT to standard output: REASON") in error.
bool writeStandardOutput(const void *data, std::size_t size, const std::string &what,
                         std::string &error);

// Whether standard output is a terminal, which takes no binary picture.
bool standardOutputIsTerminal();
