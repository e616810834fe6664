// How many processors this process may run on.
#pragma once

#include <cstddef>

// The processors in this process's CPU affinity mask (as taskset or a container's CPU set
// leaves it), at least 1: the threads that can run at once, where hardware_concurrency counts
// every processor of the machine.
size_t ProcessorsToRunOn();
