// One directory under /tmp for a test binary's files, as one run of the tool
// writes in one directory; it and what is left in it go when the binary ends.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

class ScratchDirectory {
public:
    explicit ScratchDirectory(const char *prefix) {
        std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
        path = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~ScratchDirectory() {
        if (DIR *listing = opendir(path.c_str())) {
            while (dirent *entry = readdir(listing)) {
                std::string name = entry->d_name;
                if (name != "." && name != "..") {
                    unlink((path + "/" + name).c_str());
                }
            }
            closedir(listing);
        }
        rmdir(path.c_str());
    }
    ScratchDirectory(const ScratchDirectory &) = delete;
    ScratchDirectory &operator=(const ScratchDirectory &) = delete;

    std::string path;
};
