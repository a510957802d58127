// A cgroup's limit is the smallest on its path from the hierarchy's root, so
// every level up to the mount is read. The files are the kernel's own: a
// mount's root and point in /proc/self/mountinfo, the process's cgroup in
// /proc/self/cgroup, MemAvailable in /proc/meminfo.
#include "cli/memory_budget.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

const long long mebibyte = 1024LL * 1024;
const long long mostBytes = mebibyte * 1024 * 1024 * 1024;  // 1 PiB

// v1 reports "no limit" as the largest page-aligned count; anything from
// 2^62 up means none.
const long long noLimit = 1LL << 62;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// mountinfo writes a space, tab, newline and backslash in a path as \ooo.
std::string unescapeMountPath(const std::string &text) {
    std::string path;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && isDigit(text[i + 1]) &&
            isDigit(text[i + 2]) && isDigit(text[i + 3])) {
            path += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                      (text[i + 3] - '0'));
            i += 3;
        } else {
            path += text[i];
        }
    }
    return path;
}

struct CgroupMount {
    std::string root;   // the hierarchy's path the mount shows
    std::string point;  // where it is mounted
};

// The mount of the v2 hierarchy (version 2) or of v1's memory controller.
bool findMount(const std::string &root, int version, CgroupMount &mount) {
    std::ifstream mounts(root + "/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, mountRoot, point, word;
        fields >> id >> parent >> device >> mountRoot >> point;
        while (fields >> word && word != "-") {
        }
        std::string type, source, superOptions;
        fields >> type >> source >> superOptions;
        bool wanted = version == 2
                          ? type == "cgroup2"
                          : type == "cgroup" &&
                                ("," + superOptions + ",").find(",memory,") != std::string::npos;
        if (wanted) {
            mount = {unescapeMountPath(mountRoot), unescapeMountPath(point)};
            return true;
        }
    }
    return false;
}

// This process's path in the v2 hierarchy ("0::/a/b") or in v1's memory one
// ("4:memory:/a/b").
bool findCgroupPath(const std::string &root, int version, std::string &path) {
    std::ifstream groups(root + "/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        std::size_t first = line.find(':');
        std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            continue;
        }
        std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
        bool wanted = version == 2 ? line.compare(0, second + 1, "0::") == 0
                                   : controllers.find(",memory,") != std::string::npos;
        if (wanted) {
            path = line.substr(second + 1);
            return true;
        }
    }
    return false;
}

// The number in a limit file; "max" and v1's "none" are no limit.
bool readLimit(const std::string &file, long long &bytes) {
    std::ifstream in(file);
    std::string word;
    if (!(in >> word)) {
        return false;
    }
    if (word == "max") {
        bytes = noLimit;
        return true;
    }
    if (word.empty() || word.size() > 19 || !std::all_of(word.begin(), word.end(), isDigit)) {
        return false;
    }
    bytes = std::stoll(word);
    return true;
}

// The smallest limit from the process's cgroup up to the hierarchy's root,
// noLimit when none is set; false when the hierarchy is not there.
bool cgroupLimit(const std::string &root, int version, long long &limit) {
    CgroupMount mount;
    std::string path;
    if (!findMount(root, version, mount) || !findCgroupPath(root, version, path)) {
        return false;
    }
    // Inside a cgroup namespace or a container the mount may show only a
    // part of the hierarchy; a path outside it is the mount's own root.
    std::string relative;
    if (mount.root == "/") {
        relative = path;
    } else if (path.compare(0, mount.root.size(), mount.root) == 0 &&
               (path.size() == mount.root.size() || path[mount.root.size()] == '/')) {
        relative = path.substr(mount.root.size());
    }
    const char *name = version == 2 ? "/memory.max" : "/memory.limit_in_bytes";
    limit = noLimit;
    bool found = false;
    for (;;) {
        long long level = 0;
        std::string file = root;
        file += mount.point;
        file += relative;
        file += name;
        if (readLimit(file, level)) {
            limit = std::min(limit, level);
            found = true;
        }
        if (relative.empty() || relative == "/") {
            break;
        }
        relative.erase(relative.rfind('/'));
    }
    return found;
}

bool availableMemory(const std::string &root, long long &bytes) {
    std::ifstream info(root + "/proc/meminfo");
    std::string name;
    long long kib = 0;
    std::string unit;
    while (info >> name >> kib) {
        std::getline(info, unit);
        if (name == "MemAvailable:") {
            bytes = kib * 1024;
            return true;
        }
    }
    return false;
}

}  // namespace

bool parseMemorySize(const std::string &text, long long &bytes) {
    std::size_t digits = 0;
    while (digits < text.size() && isDigit(text[digits])) {
        ++digits;
    }
    std::size_t end = digits;
    if (end < text.size() && text[end] == '.') {
        ++end;
        while (end < text.size() && isDigit(text[end])) {
            ++end;
        }
        if (end == digits + 1) {
            return false;
        }
    }
    if (digits == 0 || digits > 16 || end > 24) {
        return false;
    }
    long long unit = 1;
    if (end < text.size()) {
        const std::string units = "kmgt";
        std::size_t power =
            text.size() == end + 1
                ? units.find(static_cast<char>(std::tolower(static_cast<unsigned char>(text[end]))))
                : std::string::npos;
        if (power == std::string::npos) {
            return false;
        }
        for (std::size_t i = 0; i <= power; ++i) {
            unit *= 1024;
        }
    }
    double value = std::stod(text.substr(0, end)) * static_cast<double>(unit);
    if (!(value >= static_cast<double>(mebibyte) && value <= static_cast<double>(mostBytes))) {
        return false;
    }
    bytes = std::llround(value);
    return true;
}

bool systemMemoryBudget(const std::string &root, MemoryBudget &budget, std::string &error) {
    long long available = 0;
    bool haveAvailable = availableMemory(root, available);
    long long limit = noLimit;
    BudgetSource limitSource = BudgetSource::cgroupV2;
    if (!cgroupLimit(root, 2, limit) || limit >= noLimit) {
        limitSource = BudgetSource::cgroupV1;
        if (!cgroupLimit(root, 1, limit)) {
            limit = noLimit;
        }
    }
    if (!haveAvailable && limit >= noLimit) {
        error = "cannot tell the memory available (no MemAvailable in /proc/meminfo and no "
                "cgroup limit); give the run's share with --memory SIZE";
        return false;
    }
    bool limited = limit < noLimit && (!haveAvailable || limit <= available);
    budget.systemBytes = limited ? limit : available;
    budget.source = limited ? limitSource : BudgetSource::available;
    budget.bytes =
        std::max(0LL, budget.systemBytes - std::max(budget.systemBytes / 8, 64 * mebibyte));
    return true;
}

std::string describeBytes(long long bytes) {
    char text[32];
    if (bytes >= 1024 * mebibyte) {
        std::snprintf(text, sizeof text, "%.2f GiB",
                      static_cast<double>(bytes) / (1024.0 * mebibyte));
    } else {
        std::snprintf(text, sizeof text, "%lld MiB", (bytes + mebibyte / 2) / mebibyte);
    }
    return text;
}

std::string describeSource(const MemoryBudget &budget) {
    switch (budget.source) {
        case BudgetSource::option: return "--memory";
        case BudgetSource::environment: return "LOGO_CAPTURE_MEMORY";
        case BudgetSource::cgroupV2:
            return "the cgroup's memory.max of " + describeBytes(budget.systemBytes) +
                   ", less a margin";
        case BudgetSource::cgroupV1:
            return "the cgroup's memory.limit_in_bytes of " + describeBytes(budget.systemBytes) +
                   ", less a margin";
        case BudgetSource::available:
            return "MemAvailable of " + describeBytes(budget.systemBytes) + ", less a margin";
    }
    return "";
}
