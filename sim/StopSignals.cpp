/*
 * Blocks the stop signals before opening the signalfd, since an unblocked one would still end the
 * process.
 */
#include "StopSignals.h"

#include <csignal>
#include <sys/signalfd.h>

StopSignals::StopSignals()
{
    sigset_t stops;
    ::sigemptyset(&stops);
    ::sigaddset(&stops, SIGINT);
    ::sigaddset(&stops, SIGTERM);
    ::sigaddset(&stops, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &stops, nullptr);
    fd_ = UniqueFd(::signalfd(-1, &stops, SFD_CLOEXEC));
}
