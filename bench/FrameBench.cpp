// What one 30 ms frame costs: the rules step alone, the whole frame as the
// window runs it (step, draw into bg, copy to fg), and the floor for the
// drawing: one plain fill of a 600 x 400 32-bit buffer and one plain copy of
// it. Ends with the whole frame / floor ratio, from the medians of the
// repetitions, in one `key = value` line per figure for the summary.
//
// Run with QT_QPA_PLATFORM=offscreen when there is no display.

#include "bench/BenchScript.h"
#include "game/FrameStep.h"
#include "game/GameState.h"
#include "game/Playfield.h"
#include "qt/Components.h"
#include "midend/FrameDrawing.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr double kRatioGoal = 2.0;

// A started game with its heading table, as InitGame and StartGame leave it.
TGameState startedGame()
{
    TBenchRandom seeding;
    TGameState state{};
    InitGame(state, seeding);
    ResetGame(state);
    return state;
}

void BM_StepFrame(benchmark::State &run)
{
    TGameState state = startedGame();
    TBenchRandom random;
    TNullDisplay display;
    TSteeringScript script;
    for (auto _ : run) {
        script.Apply(state);
        const TFrameResult shown = StepFrame(state, random, display);
        benchmark::DoNotOptimize(shown);
        benchmark::DoNotOptimize(state);
    }
    run.counters["score"] = state.score;
}

void BM_WholeFrame(benchmark::State &run)
{
    TGameState state = startedGame();
    TBenchRandom random;
    TNullDisplay display;
    TSteeringScript script;
    TImage bg(kFieldWidth, kFieldHeight);
    TImage fg(kFieldWidth, kFieldHeight);
    for (auto _ : run) {
        script.Apply(state);
        const TFrameResult shown = StepFrame(state, random, display);
        DrawFrame(state, shown, bg, fg);
        benchmark::DoNotOptimize(fg.Picture().constBits());
        benchmark::ClobberMemory();
    }
    run.counters["score"] = state.score;
}

void BM_FillCopyFloor(benchmark::State &run)
{
    constexpr std::size_t kPixels = std::size_t{kFieldWidth} * kFieldHeight;
    std::vector<std::uint32_t> back(kPixels, 0xFFFFFFFFu);
    std::vector<std::uint32_t> front(kPixels, 0xFFFFFFFFu);
    std::uint32_t colour = 0xFF000000u;
    for (auto _ : run) {
        std::fill_n(back.data(), kPixels, colour);
        benchmark::ClobberMemory();
        std::memcpy(front.data(), back.data(), kPixels * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(front.data());
        benchmark::ClobberMemory();
        colour ^= 1;  // a fill the compiler cannot hoist out of the loop
    }
}

constexpr int kRepetitions = 15;

BENCHMARK(BM_StepFrame)->Repetitions(kRepetitions)->DisplayAggregatesOnly()->MinTime(0.05);
BENCHMARK(BM_WholeFrame)->Repetitions(kRepetitions)->DisplayAggregatesOnly()->MinTime(0.1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillCopyFloor)->Repetitions(kRepetitions)->DisplayAggregatesOnly()->MinTime(0.1)
    ->Unit(benchmark::kMicrosecond);

// Passes everything on to the console and keeps the medians, in nanoseconds.
class TMedianReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal: the summary script reads this output.
    TMedianReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
                medianNs[r.run_name.function_name] = {r.GetAdjustedRealTime() * toNs,
                                                      r.GetAdjustedCPUTime() * toNs};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    struct TTimes {
        double real = 0, cpu = 0;
    };
    std::map<std::string, TTimes> medianNs;
};

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);  // TImage is a widget
    // Repetitions of the three take turns, so a busy spell on the machine
    // falls on all of them rather than on one.
    std::vector<char *> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // CPU time: on a shared machine the wall clock also counts the time other
    // programs held the core, which says nothing about this code.
    const auto &m = reporter.medianNs;
    const auto step = m.find("BM_StepFrame");
    const auto whole = m.find("BM_WholeFrame");
    const auto floor = m.find("BM_FillCopyFloor");
    std::printf("\n# medians of %d repetitions, CPU time (wall clock in brackets)\n", kRepetitions);
    if (step != m.end())
        std::printf("step_frame_ns = %.1f  (%.1f)\n", step->second.cpu, step->second.real);
    if (whole != m.end())
        std::printf("whole_frame_us = %.1f  (%.1f)\n", whole->second.cpu / 1000.0,
                    whole->second.real / 1000.0);
    if (floor != m.end())
        std::printf("fill_copy_floor_us = %.1f  (%.1f)\n", floor->second.cpu / 1000.0,
                    floor->second.real / 1000.0);
    if (whole != m.end() && floor != m.end()) {
        const double ratio = whole->second.cpu / floor->second.cpu;
        std::printf("whole_frame_over_floor = %.2f  (%.2f)\n", ratio,
                    whole->second.real / floor->second.real);
        std::printf("# whole frame / floor: %.2f, goal %.1f or less: %s\n", ratio, kRatioGoal,
                    ratio <= kRatioGoal ? "met" : "missed");
    }
    return 0;
}
