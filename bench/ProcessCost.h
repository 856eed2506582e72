// What a process costs the machine while it plays: CPU time over all its
// threads and wake-ups, counted the way the kernel does for each thread
// (voluntary and involuntary context switches in /proc/self/task/*/status).
// Shared by the game's pacing run and the floor window so that both are
// measured alike.
#pragma once

#include <QRegion>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>

inline double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Context switches of every thread alive now.
inline long ProcessWakeups()
{
    long sum = 0;
    std::error_code ec;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream in(task.path().string() + "/status");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0
                || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                sum += std::strtol(line.c_str() + line.find(':') + 1, nullptr, 10);
        }
    }
    return sum;
}

// This thread's own context switches so far.
inline long ThreadWakeups()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw + u.ru_nivcsw;
}

// Bytes of picture a paint hands on: its device pixels, 4 bytes each.
inline double PresentedBytes(const QRegion &region, double devicePixelRatio)
{
    double area = 0;
    for (const QRect &r : region)
        area += static_cast<double>(r.width()) * r.height();
    return 4.0 * area * devicePixelRatio * devicePixelRatio;
}
