// llvmpipe starts one rasterizer thread a usable core (LP_NUM_THREADS
// overrides it) and, while a context opens, as many short-lived ones again,
// plus one: a process that draws holds up to 2 R + 2 threads at once. Each
// thread reserves its stack and a malloc arena, which is what its address
// space needs; measured with 2, 8 and 15 rasterizer threads, a drawing
// process needed no more than 80 MiB a thread.
#include "resource_limits.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "output/machine_cores.h"

namespace {

long rasterizerThreads() {
    const char *asked = std::getenv("LP_NUM_THREADS");
    char *end = nullptr;
    long count = asked != nullptr ? std::strtol(asked, &end, 10) : -1;
    if (asked != nullptr && end != asked && *end == '\0' && count >= 0) {
        return count;
    }
    return std::min<long>(static_cast<long>(usableCores()), 32);
}

// Threads of every process whose real user is this process's, which the
// process limit counts too.
long usersThreads() {
    DIR *processes = opendir("/proc");
    if (processes == nullptr) {
        return 0;
    }
    long threads = 0;
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "Uid:\t%ld\t", static_cast<long>(getuid()));
    while (const dirent *entry = readdir(processes)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') {
            continue;
        }
        char path[300];
        std::snprintf(path, sizeof path, "/proc/%s/status", entry->d_name);
        FILE *status = std::fopen(path, "r");
        if (status == nullptr) {
            continue;
        }
        char line[256];
        bool ours = false;
        while (std::fgets(line, sizeof line, status) != nullptr) {
            if (std::strncmp(line, "Uid:", 4) == 0) {
                ours = std::strncmp(line, wanted, std::strlen(wanted)) == 0;
            } else if (ours && std::strncmp(line, "Threads:", 8) == 0) {
                threads += std::strtol(line + 8, nullptr, 10);
            }
        }
        std::fclose(status);
    }
    closedir(processes);
    return threads;
}

}  // namespace

bool checkDriverLimits(int processes, int extraThreads, std::string &error) {
    long perProcess = 2 * rasterizerThreads() + 2;
    struct rlimit limit = {};
    // Root's processes are not counted against it.
    if (getuid() != 0 && getrlimit(RLIMIT_NPROC, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        long needed = processes * perProcess + extraThreads;
        // This process is among the running ones already.
        long running = usersThreads() - 1;
        if (static_cast<long>(limit.rlim_cur) < running + needed) {
            error = "the process limit (ulimit -u) is " + std::to_string(limit.rlim_cur) +
                    " with " + std::to_string(running) +
                    " of this user's threads running; this run needs " + std::to_string(needed) +
                    " more (fewer with LP_NUM_THREADS set lower)";
            return false;
        }
    }
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        long long neededKiB = (perProcess + extraThreads) * 80LL * 1024;
        long long limitKiB = static_cast<long long>(limit.rlim_cur / 1024);
        if (limitKiB < neededKiB) {
            error = "the address-space limit (ulimit -v) is " + std::to_string(limitKiB) +
                    " KiB; this run needs " + std::to_string(neededKiB) +
                    " KiB a process (less with LP_NUM_THREADS set lower)";
            return false;
        }
    }
    return true;
}
