// Finding the references and reading them into the check's pictures.
// The places are found from the executable's own path, so an installed tree
// can be moved as a whole: LOGO_REFERENCE_FROM_BINDIR is the installed data
// directory relative to the installed executable, and build/share/reference
// is where the build copies the pictures for an uninstalled logo-capture.
#include "reference_pictures.h"

#include <unistd.h>

#include <climits>
#include <cstddef>

#include "output/png_files.h"

namespace {

// Looks up picture files by name in two directories relative to the running executable and decodes
// them into per-frame byte arrays. Both readers share one name lookup and then decode with three
// bytes a pixel; the reader of ranges first has a sample count turned into a file name. Each
// compares the decoded size with the caller's frame size and count before it indexes the rows, so
// the offset arithmetic relies on that test. A failed read of the ranges comes back as false with
// a reason, one of the piece map as an empty list.
std::string executableDirectory() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        // With no link to read, both candidates become relative to the working directory.
        return ".";
    }
    // readlink writes no terminating zero, so the string has to take its length from the return
    // value.
    std::string executable(path, static_cast<std::size_t>(length));
    std::size_t slash = executable.rfind('/');
    // For an executable directly under the root this is an empty string, and the "/" each
    // candidate adds still makes an absolute path.
    return slash == std::string::npos ? "." : executable.substr(0, slash);
}

}  // namespace

bool findReferenceFile(const std::string &name, std::string &path, std::string &error) {
    std::string directory = executableDirectory();
    const std::string candidates[] = {
        directory + "/" LOGO_REFERENCE_FROM_BINDIR "/" + name,
        directory + "/share/reference/" + name,
    };
    // The order decides: a readable installed copy wins over the build tree's.
    for (const std::string &candidate : candidates) {
        if (access(candidate.c_str(), R_OK) == 0) {
            path = candidate;
            return true;
        }
    }
    error = "the reference picture " + name + " is not installed (looked in " + candidates[0] +
            " and " + candidates[1] + ")";
    return false;
}

bool findReference(int samples, std::string &path, std::string &error) {
    // The largest class not above the stack's count: fewer samples smooth
    // edges less, and their range is the wider.
    int kind = 1;
    for (int count : {2, 4, 8, 16}) {
        // The counts ascend, so the last one reached stays: 6 samples take 2, then 4, and pass
        // over 8 and 16. 0 or 1 leaves kind at 1.
        kind = samples >= count ? count : kind;
    }
    return findReferenceFile(kind > 1 ? "reference-" + std::to_string(kind) + "-samples.png"
                                      : std::string("reference-1-sample.png"),
                             path, error);
}

bool readFrameRanges(int samples, int width, int height, std::size_t frames,
                     std::vector<FrameRange> &ranges, std::string &error) {
    std::string path;
    int fileWidth = 0;
    int fileHeight = 0;
    std::vector<unsigned char> rows;
    if (!findReference(samples, path, error) ||
        !readPng(path, 3, fileWidth, fileHeight, rows, error)) {
        return false;
    }
    int framesHigh = static_cast<int>(frames) * height;
    if (fileWidth != 2 * width || fileHeight != framesHigh) {
        error = "the reference picture " + path + " is " + std::to_string(fileWidth) + "x" +
                std::to_string(fileHeight) + ", not " + std::to_string(2 * width) + "x" +
                std::to_string(framesHigh) + " (a low and a high picture for each of " +
                std::to_string(frames) + " frames)";
        return false;
    }
    // Bytes of one picture's row, which is half a row of the file, since low and high lie side by
    // side.
    std::size_t row = static_cast<std::size_t>(width) * 3;
    // Starts each frame with empty vectors, whatever the caller passed in, because the loop below
    // only appends.
    ranges.assign(frames, FrameRange());
    for (std::size_t frame = 0; frame < frames; ++frame) {
        for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
            // Skips whole file rows of 2 * row bytes. With width 4 and height 2, row is 12, and
            // frame 1 at y 0 starts at (1 * 2 + 0) * 2 * 12 = byte 48.
            auto start =
                rows.begin() + static_cast<std::ptrdiff_t>(
                                   (frame * static_cast<std::size_t>(height) + y) * 2 * row);
            auto middle = start + static_cast<std::ptrdiff_t>(row);
            ranges[frame].low.insert(ranges[frame].low.end(), start, middle);
            ranges[frame].high.insert(ranges[frame].high.end(), middle,
                                      middle + static_cast<std::ptrdiff_t>(row));
        }
    }
    return true;
}

std::vector<std::vector<unsigned char>> readPieceMap(int width, int height, std::size_t frames) {
    std::string path;
    std::string error;
    int fileWidth = 0;
    int fileHeight = 0;
    std::vector<unsigned char> rows;
    // The size is compared only after a successful read; the reason in error stays local and is
    // dropped.
    if (!findReferenceFile("reference-pieces.png", path, error) ||
        !readPng(path, 3, fileWidth, fileHeight, rows, error) || fileWidth != width ||
        fileHeight != static_cast<int>(frames) * height) {
        return {};
    }
    std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::vector<unsigned char>> pieces(frames);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        pieces[frame].resize(pixels);
        for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
            // Takes the first channel alone, which is enough for a grey. The division rounds down:
            // 0 to 31 give 0, 96 gives 3 and 255 gives 7, the highest possible.
            pieces[frame][pixel] =
                static_cast<unsigned char>(rows[(frame * pixels + pixel) * 3] / 32);
        }
    }
    return pieces;
}
