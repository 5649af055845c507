#include "qt/StopSignalWatcher.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr std::array StopSignals{SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM};

volatile std::sig_atomic_t stopPipe = -1;

void OnStopSignal(int signal)
{
    const int savedErrno = errno;
    const auto number = static_cast<unsigned char>(signal);
    // A full pipe already holds a stop request; nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t written = ::write(stopPipe, &number, 1);
    errno = savedErrno;
}

bool IgnoredAtStart(int signal)
{
    struct sigaction current{};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

StopSignalWatcher::StopSignalWatcher(std::function<void()> onStop, QObject* parent)
    : QObject(parent), onStop_(std::move(onStop))
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("Unable to create a pipe for stop signals");
    readEnd_.Reset(ends[0]);
    writeEnd_.Reset(ends[1]);
    stopPipe = writeEnd_.Get();

    auto* notifier = new QSocketNotifier(readEnd_.Get(), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &StopSignalWatcher::drain);

    struct sigaction action{};
    action.sa_handler = OnStopSignal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // the rest of the program need not expect EINTR
    for (const int signal : StopSignals) {
        if (!IgnoredAtStart(signal))
            ::sigaction(signal, &action, nullptr);
    }
}

StopSignalWatcher::~StopSignalWatcher()
{
    // Ignored before the pipe closes, so that no handler writes to a closed descriptor's number.
    ignoreStopSignals();
    stopPipe = -1;
}

void StopSignalWatcher::ignoreStopSignals() noexcept
{
    for (const int signal : StopSignals) {
        struct sigaction current{};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == OnStopSignal)
            ::signal(signal, SIG_IGN);
    }
}

void StopSignalWatcher::drain()
{
    // One read, not until the pipe is empty: under a stream of signals each one refills the pipe,
    // and the stop must begin all the same. What is left wakes the loop again, and is only noted.
    unsigned char numbers[64];
    [[maybe_unused]] const ssize_t got = ::read(readEnd_.Get(), numbers, sizeof numbers);
    if (stopping_)
        return;
    stopping_ = true;
    // The stop cannot be taken back; further stop signals would only interrupt the program's last
    // steps (closing the port among them), so from now on the system drops them.
    ignoreStopSignals();
    onStop_();
}
