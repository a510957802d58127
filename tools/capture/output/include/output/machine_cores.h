// The cores this process may run on, which size the encoding threads and the
// drawing processes. Used by frame_pipeline and the command line's
// environment and limits.
#pragma once

// The CPUs of the process's affinity where the system tells them (taskset, a
// container's cpuset), otherwise every core the machine has; at least 1.
unsigned usableCores();
