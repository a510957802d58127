// The places are found from the executable's own path, so an installed tree
// can be moved as a whole: LOGO_REFERENCE_FROM_BINDIR is the installed data
// directory relative to the installed executable, and build/share/reference
// is where the build copies the pictures for an uninstalled logo-capture.
#include "reference_pictures.h"

#include <unistd.h>

#include <climits>

namespace {

std::string executableDirectory() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return ".";
    }
    std::string executable(path, static_cast<std::size_t>(length));
    std::size_t slash = executable.rfind('/');
    return slash == std::string::npos ? "." : executable.substr(0, slash);
}

}  // namespace

bool findReferenceFile(const std::string &name, std::string &path, std::string &error) {
    std::string directory = executableDirectory();
    const std::string candidates[] = {
        directory + "/" LOGO_REFERENCE_FROM_BINDIR "/" + name,
        directory + "/share/reference/" + name,
    };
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
        kind = samples >= count ? count : kind;
    }
    return findReferenceFile(kind > 1 ? "reference-" + std::to_string(kind) + "-samples.png"
                                      : std::string("reference-1-sample.png"),
                             path, error);
}
