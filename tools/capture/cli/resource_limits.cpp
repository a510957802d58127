// llvmpipe starts one rasterizer thread a usable core (LP_NUM_THREADS
// overrides it) and, while a context opens, as many short-lived ones again,
// plus one: a process that draws holds up to 2 R + 2 threads at once. Each
// thread reserves its stack and a malloc arena, which is what its address
// space needs, and the driver's own libraries take a share of their own:
// bounds above what was measured, from no rasterizer thread to 15. Sums
// saturate, so no count, however large, wraps round to a small need.
#include "resource_limits.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "environment_switches.h"
#include "output/machine_cores.h"

namespace {

const long long threadKiB = 80LL * 1024;
const long long driverKiB = 96LL * 1024;

long long saturatingAdd(long long a, long long b) {
    long long sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? LLONG_MAX : sum;
}

long long saturatingMultiply(long long a, long long b) {
    long long product = 0;
    return __builtin_mul_overflow(a, b, &product) ? LLONG_MAX : product;
}

long long rasterizerThreads() {
    long asked = rasterizerThreadsAsked();
    return asked >= 0 ? asked : std::min<long>(static_cast<long>(usableCores()), 32);
}

// Threads of every process whose real user is this process's, which the
// process limit counts too.
long long usersThreads() {
    DIR *processes = opendir("/proc");
    if (processes == nullptr) {
        return 0;
    }
    long long threads = 0;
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
                threads = saturatingAdd(threads, std::max(0L, std::strtol(line + 8, nullptr, 10)));
            }
        }
        std::fclose(status);
    }
    closedir(processes);
    return threads;
}

}  // namespace

bool checkDriverLimits(int processes, int extraThreads, std::string &error) {
    long long perProcess = saturatingAdd(saturatingMultiply(2, rasterizerThreads()), 2);
    const char *lower =
        rasterizerThreadsAsked() == 0 ? "" : " (fewer with LP_NUM_THREADS set lower)";
    struct rlimit limit = {};
    // Root's processes are not counted against it.
    if (getuid() != 0 && getrlimit(RLIMIT_NPROC, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        long long needed = saturatingAdd(saturatingMultiply(processes, perProcess), extraThreads);
        // This process is among the running ones already.
        long long running = std::max(0LL, usersThreads() - 1);
        if (static_cast<unsigned long long>(saturatingAdd(running, needed)) > limit.rlim_cur) {
            error = "the process limit (ulimit -u) is " + std::to_string(limit.rlim_cur) +
                    " with " + std::to_string(running) +
                    " of this user's threads running; this run needs " + std::to_string(needed) +
                    " more" + lower;
            return false;
        }
    }
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        long long neededKiB = saturatingAdd(
            saturatingMultiply(saturatingAdd(perProcess, extraThreads), threadKiB), driverKiB);
        long long limitKiB = static_cast<long long>(limit.rlim_cur / 1024);
        if (limitKiB < neededKiB) {
            error = "the address-space limit (ulimit -v) is " + std::to_string(limitKiB) +
                    " KiB; this run needs " + std::to_string(neededKiB) + " KiB a process" +
                    (lower[0] != '\0' ? " (less with LP_NUM_THREADS set lower)" : "");
            return false;
        }
    }
    return true;
}
