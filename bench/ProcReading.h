// What the kernel tells about a running process in /proc, read in this one
// place for every benchmark: a field of its status file, and, summed over
// its threads, the context switches (each one a wake-up) and the CPU time.
// `pid` is a number, or "self".
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// `key:   123 kB` from a status file, or -1.
inline long StatusField(const std::string &statusPath, const std::string &key)
{
    std::ifstream in(statusPath);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size() + 1, key + ":") == 0)
            return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
    }
    return -1;
}

struct TSwitches {
    long voluntary = 0, involuntary = 0;
    int threads = 0;

    long Total() const { return voluntary + involuntary; }
};

// Of every thread alive now.
inline TSwitches ContextSwitches(const std::string &pid)
{
    TSwitches sum;
    std::error_code ec;
    for (const auto &task : std::filesystem::directory_iterator("/proc/" + pid + "/task", ec)) {
        const std::string status = task.path().string() + "/status";
        const long v = StatusField(status, "voluntary_ctxt_switches");
        const long n = StatusField(status, "nonvoluntary_ctxt_switches");
        if (v < 0 || n < 0)
            continue;  // the thread ended meanwhile
        sum.voluntary += v;
        sum.involuntary += n;
        ++sum.threads;
    }
    return sum;
}

// CPU time of every thread alive now, from schedstat (nanoseconds on a
// CPU), in milliseconds.
inline double CpuMs(const std::string &pid)
{
    double ns = 0;
    std::error_code ec;
    for (const auto &task : std::filesystem::directory_iterator("/proc/" + pid + "/task", ec)) {
        std::ifstream in(task.path().string() + "/schedstat");
        double onCpu = 0;
        if (in >> onCpu)
            ns += onCpu;
    }
    return ns / 1e6;
}
