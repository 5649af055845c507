// The cost of one look at the port (PollReceiver) on a connected pseudo-terminal: the look that sees
// the line rest behind a code and hands the code out, and a look that finds nothing. Only that
// look is timed: putting the code on the line, waiting for the terminal to queue it and taking its
// bytes in happen with the clock paused.

#include "link/CardReader.h"
#include "sim/PseudoTerminal.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <stdexcept>

namespace {

// A pseudo-terminal that the program's own code has connected to, as it would to the reader.
class ConnectedLine {
public:
    ConnectedLine()
    {
        reader_.SetPortName(terminal_.DevicePath());
        if (!reader_.OpenPort())
            throw std::runtime_error("OpenPort failed on " + reader_.PortName());
    }

    // Puts one code on the line and returns once the port has queued all of it: the next look must
    // find it there.
    void SendCode() const
    {
        terminal_.Send({0x04, 0xA1, 0x3C, 0x7F, 0x22});
        if (!terminal_.WaitUntilQueued(5))
            throw std::runtime_error("the pseudo-terminal did not queue the code");
    }

    // A look at the line, as the window makes when the port turns readable or the line may have
    // rested.
    PollResult Look(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now())
    {
        return reader_.PollReceiver(now);
    }

private:
    // Opened first: its own hold on the device side shows the queue while the port is held.
    PseudoTerminal terminal_;
    CardReader reader_;
};

void BM_Look_ShowsACode(benchmark::State& state)
{
    ConnectedLine line;
    // The clock is ours: each code comes a second after the last, on a line seen to rest
    // meanwhile, as the next card would. As in the window, the code's bytes are taken in as they
    // come, and the look that follows once the line has rested after them proves the code.
    auto now = std::chrono::steady_clock::now();
    for (auto _ : state) {
        state.PauseTiming();
        now += std::chrono::milliseconds(500);
        line.Look(now);
        line.SendCode();
        now += std::chrono::milliseconds(25);
        line.Look(now);
        now += std::chrono::milliseconds(475);
        state.ResumeTiming();
        const PollResult result = line.Look(now);
        benchmark::DoNotOptimize(result);
        if (!result.cardCode) {
            state.SkipWithError("the look at the rest showed no code");
            break;
        }
    }
}

void BM_Look_FindsNothing(benchmark::State& state)
{
    ConnectedLine line;
    for (auto _ : state) {
        const PollResult result = line.Look();
        benchmark::DoNotOptimize(result);
    }
}

}  // namespace

BENCHMARK(BM_Look_ShowsACode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Look_FindsNothing)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
