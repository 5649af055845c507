#include "platform/ProcessContinued.h"

// Windows stops no process by a signal that it could notice.
std::optional<std::chrono::steady_clock::time_point> LastContinued() noexcept { return std::nullopt; }
