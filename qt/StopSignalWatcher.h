#pragma once

// Turns the stop signals into a call from the event loop, so that the program ends through its
// ordinary path and lets go of what it holds: SIGTERM, SIGINT, SIGHUP and SIGQUIT (kill, Ctrl-C, a
// logout or a shutdown, Ctrl-\), and SIGUSR1 and SIGALRM, which the program gives no meaning of its
// own: like any program without one, it ends on them, but as it ends on the others.
// The handler itself only writes the signal's number into a pipe that the loop watches: nothing
// else is safe inside a signal handler.

#include "platform/UniqueFd.h"

#include <QObject>
#include <functional>

class StopSignalWatcher : public QObject {
public:
    // One watcher at a time, calling `onStop` once, for the first stop signal; from then on the stop
    // signals are ignored, so the stop that has begun goes on undisturbed. A signal that was
    // ignored when the program started (nohup, a background job) stays ignored.
    explicit StopSignalWatcher(std::function<void()> onStop, QObject* parent = nullptr);
    // Leaves the signals ignored, not at their defaults: the watcher goes as the program ends, and
    // a stop signal then (a logout sends SIGTERM and then SIGHUP) must not kill the program before
    // it has let go of the port.
    ~StopSignalWatcher() override;

    StopSignalWatcher(const StopSignalWatcher&) = delete;
    StopSignalWatcher& operator=(const StopSignalWatcher&) = delete;

private:
    void drain();
    static void ignoreStopSignals() noexcept;

    UniqueFd readEnd_;
    UniqueFd writeEnd_;
    std::function<void()> onStop_;
    bool stopping_ = false;
};
