// What one 30 ms frame costs: the rules step alone, the whole frame as the
// window runs it (step, draw into bg, copy to fg), and the floor for the
// drawing: one plain fill of a 600 x 400 32-bit buffer and one plain copy of
// it.
//
// bench/run.py runs it with repetitions and Google Benchmark's own JSON
// output (--benchmark_out), and puts the median of every benchmark here in
// its summary, so a new BENCHMARK() shows up there as it is; the goals that
// compare two of them (the whole frame against the floor) are in run.py.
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
#include <cstring>
#include <string>
#include <vector>

namespace {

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

// Repetitions come from the command line (--benchmark_repetitions), the same
// for every benchmark.
BENCHMARK(BM_StepFrame)->MinTime(0.05);
BENCHMARK(BM_WholeFrame)->MinTime(0.1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillCopyFloor)->MinTime(0.1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);  // TImage is a widget
    // Repetitions of the benchmarks take turns, so a busy spell on the
    // machine falls on all of them rather than on one.
    std::vector<char *> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
