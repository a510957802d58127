// Where the reference pictures of --check are: installed beside the program's
// other data, or in the build tree next to a logo-capture that was not
// installed. Used by the check.
#pragma once

#include <string>

// The reference for a picture with `samples` per pixel: the one of the
// largest class (1, 2, 4, 8 or 16 samples) not above it. Returns false with
// a one-line reason when neither place holds it.
[[nodiscard]] bool findReference(int samples, std::string &path, std::string &error);

// Any other picture installed beside them, by name ("reference-pieces.png").
[[nodiscard]] bool findReferenceFile(const std::string &name, std::string &path,
                                     std::string &error);
