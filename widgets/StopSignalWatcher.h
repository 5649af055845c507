#pragma once

// Turns SIGTERM, SIGINT and SIGHUP (kill, Ctrl-C, a logout or a shutdown) into a call from the
// event loop, so that the program ends through its ordinary path and lets go of what it holds.
// The handler itself only writes the signal's number into a pipe that the loop watches: nothing
// else is safe inside a signal handler.

#include "platform/UniqueFd.h"

#include <QObject>
#include <functional>

class StopSignalWatcher : public QObject {
public:
    // One watcher at a time. A signal that was ignored when the program started (nohup, a
    // background job) stays ignored.
    explicit StopSignalWatcher(std::function<void()> onStop, QObject* parent = nullptr);
    ~StopSignalWatcher() override;  // gives the signals back their default actions

    StopSignalWatcher(const StopSignalWatcher&) = delete;
    StopSignalWatcher& operator=(const StopSignalWatcher&) = delete;

private:
    void Drain();

    UniqueFd readEnd_;
    UniqueFd writeEnd_;
    std::function<void()> onStop_;
};
