// The cost of one reception tick (PollReceiver) on a connected pseudo-terminal, with a card code
// waiting and with nothing waiting. Only the tick is timed: putting the code on the line and
// waiting for the terminal to queue it happen with the clock paused.

#include "link/CardReader.h"
#include "platform/UniqueFd.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A pseudo-terminal that the program's own code has connected to, as it would to the reader.
class ConnectedLine {
public:
    // One reception tick on the line.
    PollResult Tick(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now())
    {
        return reader_.PollReceiver(now);
    }

    ConnectedLine()
        : master_(OpenMaster()),
          watch_(::open(::ptsname(master_.Get()), O_RDONLY | O_NOCTTY | O_NONBLOCK))
    {
        if (!master_.Valid() || !watch_.Valid())
            throw std::runtime_error("cannot open the pseudo-terminal");
        reader_.SetPortName(::ptsname(master_.Get()));
        if (!reader_.OpenPort())
            throw std::runtime_error("OpenPort failed on " + reader_.PortName());
    }
    ConnectedLine(const ConnectedLine&) = delete;
    ConnectedLine& operator=(const ConnectedLine&) = delete;

    // Puts one code on the line and returns once the port has queued all of it.
    void SendCode() const
    {
        static constexpr unsigned char Code[] = {0x04, 0xA1, 0x3C, 0x7F, 0x22};
        if (::write(master_.Get(), Code, sizeof Code) != static_cast<ssize_t>(sizeof Code))
            throw std::runtime_error("write to the pseudo-terminal failed");
        // The terminal queues written bytes a moment later; the tick must find them there.
        int queued = 0;
        while (::ioctl(watch_.Get(), FIONREAD, &queued) == 0 && queued < static_cast<int>(sizeof Code)) {
        }
    }

private:
    static UniqueFd OpenMaster()
    {
        UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY));
        if (master.Valid() && (::grantpt(master.Get()) != 0 || ::unlockpt(master.Get()) != 0))
            master.Reset();
        return master;
    }

    UniqueFd master_;
    // Opened before the port is, so its exclusive hold does not keep us from seeing the queue.
    UniqueFd watch_;
    CardReader reader_;
};

void BM_PollTick_CodeWaiting(benchmark::State& state)
{
    ConnectedLine line;
    // The clock is ours: each code comes a second after the last, on a quiet line, as the next
    // card would. The tick reads it from the driver itself, so the figure includes the read.
    auto now = std::chrono::steady_clock::now();
    for (auto _ : state) {
        state.PauseTiming();
        line.SendCode();
        now += std::chrono::seconds(1);
        state.ResumeTiming();
        const PollResult result = line.Tick(now);
        benchmark::DoNotOptimize(result);
        if (!result.cardCode) {
            state.SkipWithError("the tick found no code");
            break;
        }
    }
}

void BM_PollTick_NothingWaiting(benchmark::State& state)
{
    ConnectedLine line;
    for (auto _ : state) {
        const PollResult result = line.Tick();
        benchmark::DoNotOptimize(result);
    }
}

}  // namespace

BENCHMARK(BM_PollTick_CodeWaiting)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PollTick_NothingWaiting)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
