// bench/bench_clock.h: the clocks the benchmarks read: wall time, and the processor time
// of the whole process (user and system) or of the system alone, in seconds.
#pragma once
#include <sys/resource.h>
#include <time.h>

inline double wall_seconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

inline double cpu_seconds()
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return (double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (double)(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The part of cpu_seconds() spent in the system.
inline double system_seconds()
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return (double)u.ru_stime.tv_sec + (double)u.ru_stime.tv_usec / 1e6;
}
