// Linux says which CPUs a process may use; elsewhere the standard library's
// count of the machine's cores is the best there is.
#include "output/machine_cores.h"

#ifdef __linux__
#include <sched.h>
#endif

#include <thread>

unsigned usableCores() {
#ifdef __linux__
    cpu_set_t allowed;
    // Fails beyond the set's 1024 CPUs; the machine's count serves then.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    }
#endif
    unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}
