#include "platform/Error.h"
#include "GeneratedCode.h"
#include "Options.h"
#include "PseudoTerminal.h"
#include "ReaderLine.h"
#include "StopSignals.h"
#include "TypedCode.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <random>
#include <string>
#include <unistd.h>

namespace {

void Complain(const std::string& message) { std::fprintf(stderr, "card-reader-sim: %s\n", message.c_str()); }

// Waits until stdin (when watched) has data or the timeout passes; false once a stop was asked for.
bool Wait(const StopSignals& stops, bool watchInput, int timeoutMs)
{
    pollfd fds[2] = {{.fd = stops.Descriptor(), .events = POLLIN, .revents = 0},
                     {.fd = STDIN_FILENO, .events = POLLIN, .revents = 0}};
    while (::poll(fds, watchInput ? 2 : 1, timeoutMs) < 0) {
        if (errno != EINTR)
            return false;
    }
    return (fds[0].revents & POLLIN) == 0;
}

// Waits until the CLOCK_MONOTONIC time `due`; false once a stop was asked for.
bool WaitUntil(const StopSignals& stops, std::chrono::nanoseconds due)
{
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - MonotonicNow());
    return Wait(stops, /*watchInput=*/false,
                static_cast<int>(std::max<long long>(0, wait.count())));
}

// How long before a card its stray bytes go out, unless --noise-gap says otherwise: long enough
// apart to be seen as two things.
constexpr std::chrono::milliseconds DefaultStrayLead{1000};

class Sender {
public:
    Sender(const PseudoTerminal& terminal, const Options& options, const StopSignals& stops)
        : line_(terminal, std::chrono::milliseconds(options.packetMs), options.sharedPort),
          options_(options),
          stops_(stops),
          random_(std::random_device{}())
    {
    }

    // Lays the card on the reader at `start`: its code goes out once, or again and again while it
    // is held. False once a stop was asked for.
    bool Present(const CardBytes& code, std::chrono::nanoseconds start)
    {
        const auto end = start + std::chrono::milliseconds(options_.holdMs);
        auto due = start;
        do {
            if (!WaitUntil(stops_, due))
                return false;
            Send(code, due);
            due += std::chrono::milliseconds(options_.repeatMs);
        } while (due < end);
        return true;
    }

    // How long before the next card its stray bytes start: `otherwise` unless --noise-gap gives
    // the silence between them, which then follows the time the stray bytes take on the line.
    std::chrono::nanoseconds StrayLead(std::chrono::nanoseconds otherwise)
    {
        if (options_.noiseGapMinMs < 0)
            return otherwise;
        std::uniform_int_distribution<int> gap(options_.noiseGapMinMs, options_.noiseGapMaxMs);
        return options_.noiseBytes * ReaderLine::ByteTime + std::chrono::milliseconds(gap(random_));
    }

    // The longest StrayLead(otherwise) can be.
    std::chrono::nanoseconds LongestStrayLead(std::chrono::nanoseconds otherwise) const
    {
        if (options_.noiseGapMinMs < 0)
            return otherwise;
        return options_.noiseBytes * ReaderLine::ByteTime + std::chrono::milliseconds(options_.noiseGapMaxMs);
    }

    // Sends --noise stray bytes at `start`, if asked for. False once a stop was asked for.
    bool Glitch(std::chrono::nanoseconds start)
    {
        if (options_.noiseBytes == 0)
            return true;
        return SendNoCode(static_cast<std::size_t>(options_.noiseBytes), start);
    }

    // Sends --flood's random bytes back to back from `start`. False once a stop was asked for.
    bool Flood(std::chrono::nanoseconds start)
    {
        const auto bytes =
            std::max<long long>(1, std::chrono::milliseconds(options_.floodMs) / ReaderLine::ByteTime);
        return SendNoCode(static_cast<std::size_t>(bytes), start, options_.floodByte);
    }

private:
    // Bytes that no card sent, at `start`: all `only`, or random. False once a stop was asked for.
    bool SendNoCode(std::size_t count, std::chrono::nanoseconds start,
                    std::optional<std::uint8_t> only = std::nullopt)
    {
        if (!WaitUntil(stops_, start))
            return false;
        std::uniform_int_distribution<int> value(0, 255);
        std::vector<std::uint8_t> bytes(count);
        for (auto& b : bytes)
            b = only ? *only : static_cast<std::uint8_t>(value(random_));
        // Not logged: every line of --log is a code a card sent.
        if (const auto sent = line_.SendStray(bytes, start); !sent)
            Complain(ErrorLine(sent.Error()));
        return true;
    }

    void Send(const CardBytes& code, std::chrono::nanoseconds start)
    {
        const auto lastByte = line_.Send(code, options_.suffix, start);
        if (!lastByte) {
            Complain(ErrorLine(lastByte.Error()));
            return;
        }
        if (options_.logSent) {
            std::printf("%lld.%06lld %s\n",
                        static_cast<long long>(lastByte->count() / 1'000'000'000),
                        static_cast<long long>(lastByte->count() % 1'000'000'000 / 1000),
                        CardText(code).c_str());
            std::fflush(stdout);
        }
    }

    ReaderLine line_;
    const Options& options_;
    const StopSignals& stops_;
    std::mt19937 random_;
};

void SendInputLines(const StopSignals& stops, Sender& sender, const Options& options)
{
    std::string pending;
    long lineNumber = 0;
    const auto handle = [&](std::string_view text) {
        ++lineNumber;
        const auto parsed = ParseTypedCode(text);
        if (!parsed) {
            Complain("line " + std::to_string(lineNumber) + ": " + parsed.Error().text + "; skipped");
            return;
        }
        if (const std::optional<CardBytes>& code = *parsed) {
            const auto now = MonotonicNow();
            if (options.noiseBytes == 0)
                sender.Present(*code, now);
            else if (sender.Glitch(now))
                sender.Present(*code, now + sender.StrayLead(DefaultStrayLead));
        }
    };
    while (Wait(stops, /*watchInput=*/true, -1)) {
        char chunk[4096];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        pending.append(chunk, static_cast<std::size_t>(got));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            handle(std::string_view(pending).substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    if (!pending.empty())
        handle(pending);
}

void SendGeneratedCodes(Sender& sender, const Options& options)
{
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> byte(0, 255);
    std::uint64_t count = 0;
    const auto next = [&] {
        if (options.source == CodeSource::Counting)
            return CountedCode(++count, options.lastByte);
        CardBytes code{};
        for (auto& b : code)
            b = static_cast<std::uint8_t>(byte(random));
        if (options.lastByte)
            code.back() = *options.lastByte;
        return code;
    };
    const std::chrono::nanoseconds gap = std::chrono::milliseconds(options.everyMs);
    if (options.floodMs > 0) {
        for (auto due = MonotonicNow();; due += gap) {
            if (!sender.Flood(due))
                break;
        }
        return;
    }
    // The stray bytes go out between the previous card and this one, well clear of both unless
    // --noise-gap puts them close.
    const std::chrono::nanoseconds usualLead = options.noiseBytes == 0
        ? std::chrono::nanoseconds(0)
        : std::min<std::chrono::nanoseconds>(DefaultStrayLead, gap / 2);
    for (auto due = MonotonicNow() + sender.LongestStrayLead(usualLead);; due += gap) {
        const std::chrono::nanoseconds lead = sender.StrayLead(usualLead);
        if (!sender.Glitch(due - lead) || !sender.Present(next(), due))
            break;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const Result<Options> options = ParseOptions(argc, argv);
    if (!options) {
        Complain(ErrorLine(options.Error()) + " (see --help)");
        return 2;
    }
    if (options->help) {
        std::fputs(Usage, stdout);
        return 0;
    }
    // Whoever started us may stop reading our output after the first line.
    std::signal(SIGPIPE, SIG_IGN);
    const StopSignals stops;

    const Result<PseudoTerminal> terminal =
        PseudoTerminal::Open({.rawReaderLine = true, .writesFailWhenFull = true});
    if (!terminal) {
        Complain("cannot open a pseudo-terminal: " + ErrorLine(terminal.Error()));
        return 1;
    }
    std::printf("%s\n", terminal->DevicePath().c_str());
    std::fflush(stdout);

    Sender sender(*terminal, *options, stops);
    if (options->source == CodeSource::Input)
        SendInputLines(stops, sender, *options);
    else
        SendGeneratedCodes(sender, *options);
    return 0;
}
