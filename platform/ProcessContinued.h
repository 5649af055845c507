#pragma once

// When the process was last continued after being stopped (kill -STOP, Ctrl-Z in its terminal): a
// stopped program looks at nothing, so bytes it finds as it goes on may have waited any time.

#include <chrono>
#include <optional>

// The steady clock's time of the latest continue since the program started counting them (at the
// first call); nothing before any. Never anything where the system has no such signal (Windows).
std::optional<std::chrono::steady_clock::time_point> LastContinued() noexcept;
