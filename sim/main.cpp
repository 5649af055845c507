#include "Options.h"
#include "PseudoTerminal.h"
#include "ReaderLine.h"
#include "StopSignals.h"
#include "TypedCode.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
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

class Sender {
public:
    Sender(const PseudoTerminal& terminal, const Options& options, const StopSignals& stops)
        : line_(terminal), options_(options), stops_(stops)
    {
    }

    // Lays the card on the reader: its code goes out once, or again and again while it is held.
    // False once a stop was asked for.
    bool Present(const CardBytes& code)
    {
        if (options_.holdMs == 0) {
            Send(code);
            return true;
        }
        const auto start = MonotonicNow();
        const auto end = start + std::chrono::milliseconds(options_.holdMs);
        for (auto due = start; due < end; due += std::chrono::milliseconds(options_.repeatMs)) {
            if (!WaitUntil(stops_, due))
                return false;
            Send(code);
        }
        return true;
    }

private:
    void Send(const CardBytes& code)
    {
        std::string error;
        const auto lastByte = line_.Send(code, options_.suffix, error);
        if (!lastByte) {
            Complain(error);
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
};

void SendInputLines(const StopSignals& stops, Sender& sender)
{
    std::string pending;
    long lineNumber = 0;
    const auto handle = [&](std::string_view text) {
        ++lineNumber;
        const ParsedCode parsed = ParseTypedCode(text);
        if (const auto* code = std::get_if<CardBytes>(&parsed))
            sender.Present(*code);
        else if (const auto* failure = std::get_if<TypedCodeError>(&parsed))
            Complain("line " + std::to_string(lineNumber) + ": " + failure->message + "; skipped");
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

void SendGeneratedCodes(const StopSignals& stops, Sender& sender, const Options& options)
{
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> byte(0, 255);
    CardBytes counter{};
    const auto next = [&] {
        CardBytes code{};
        if (options.source == CodeSource::Random) {
            for (auto& b : code)
                b = static_cast<std::uint8_t>(byte(random));
            return code;
        }
        for (auto b = counter.rbegin(); b != counter.rend() && ++*b == 0; ++b) {
        }
        return counter;
    };
    auto due = MonotonicNow();
    const std::chrono::nanoseconds gap = std::chrono::milliseconds(options.everyMs);
    for (;;) {
        if (!sender.Present(next()))
            break;
        due += gap;
        if (!WaitUntil(stops, due))
            break;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    const std::optional<Options> options = ParseOptions(argc, argv, error);
    if (!options) {
        Complain(error + " (see --help)");
        return 2;
    }
    if (options->help) {
        std::fputs(Usage, stdout);
        return 0;
    }
    // Whoever started us may stop reading our output after the first line.
    std::signal(SIGPIPE, SIG_IGN);
    const StopSignals stops;

    const std::optional<PseudoTerminal> terminal =
        PseudoTerminal::Open(error, {.rawReaderLine = true, .writesFailWhenFull = true});
    if (!terminal) {
        Complain("cannot open a pseudo-terminal: " + error);
        return 1;
    }
    std::printf("%s\n", terminal->DevicePath().c_str());
    std::fflush(stdout);

    Sender sender(*terminal, *options, stops);
    if (options->source == CodeSource::Input)
        SendInputLines(stops, sender);
    else
        SendGeneratedCodes(stops, sender, *options);
    return 0;
}
