// What a process costs the machine while it plays: CPU time and wake-ups,
// counted the way the kernel does for each thread (voluntary and involuntary
// context switches in /proc/self/task/*/status). Shared by the game's pacing
// run and the floor window so that both are measured alike.
//
// Each figure comes twice: for the whole process and for the GUI thread
// alone. What is left over belongs to the helper threads of Qt's platform
// plugin (one event reader on X11, two on Wayland), which the program does
// not run itself.
#pragma once

#include "bench/ProcReading.h"

#include <QRegion>

#include <cstdio>
#include <ctime>

#include <sys/resource.h>

inline double CpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Context switches of every thread alive now.
inline long ProcessWakeups()
{
    return ContextSwitches("self").Total();
}

// The calling thread's own context switches so far.
inline long ThreadWakeups()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw + u.ru_nivcsw;
}

// A reading of both, taken on the GUI thread; two readings subtract into
// what was spent between them.
struct TCost {
    double cpuSeconds = 0;
    long wakeups = 0;
    double guiCpuSeconds = 0;
    long guiWakeups = 0;

    static TCost Now()
    {
        return {CpuSeconds(CLOCK_PROCESS_CPUTIME_ID), ProcessWakeups(),
                CpuSeconds(CLOCK_THREAD_CPUTIME_ID), ThreadWakeups()};
    }

    TCost operator-(const TCost &earlier) const
    {
        return {cpuSeconds - earlier.cpuSeconds, wakeups - earlier.wakeups,
                guiCpuSeconds - earlier.guiCpuSeconds, guiWakeups - earlier.guiWakeups};
    }
};

// The per-frame lines both benchmarks print, as `key = value`.
inline void PrintCostPerFrame(const TCost &spent, double frames)
{
    const auto us = [frames](double seconds) { return 1e6 * seconds / frames; };
    const auto each = [frames](long count) { return static_cast<double>(count) / frames; };
    std::printf("cpu_us_per_frame = %.1f\n", us(spent.cpuSeconds));
    std::printf("wakeups_per_frame = %.2f\n", each(spent.wakeups));
    std::printf("gui_cpu_us_per_frame = %.1f\n", us(spent.guiCpuSeconds));
    std::printf("gui_wakeups_per_frame = %.2f\n", each(spent.guiWakeups));
    std::printf("helper_threads_cpu_us_per_frame = %.1f\n",
                us(spent.cpuSeconds - spent.guiCpuSeconds));
    std::printf("helper_threads_wakeups_per_frame = %.2f\n",
                each(spent.wakeups - spent.guiWakeups));
}

// Bytes of picture a paint hands on: its device pixels, 4 bytes each.
inline double PresentedBytes(const QRegion &region, double devicePixelRatio)
{
    double area = 0;
    for (const QRect &r : region)
        area += static_cast<double>(r.width()) * r.height();
    return 4.0 * area * devicePixelRatio * devicePixelRatio;
}
