#pragma once

// A session that exists only in the test: what would be typed is recorded, the start with the
// session is a flag, and the local time is the test's. Each can be told to fail.

#include "desk/DeskSession.h"

#include <optional>
#include <string>
#include <vector>

struct FakeSessionState {
    // What was typed, one entry for each code, "\n" marking Enter.
    std::vector<std::string> typed;
    std::string whyCannotType;
    std::optional<Error> typingFails;
    bool startsWithSystem = false;
    std::optional<Error> systemStartFails;
    LocalMoment now{.year = 2026, .month = 12, .day = 18, .hour = 14, .minute = 3, .second = 27};
};

class FakeKeyTyper final : public KeyTyper {
public:
    explicit FakeKeyTyper(FakeSessionState& state) : state_(state) {}
    std::string WhyCannotType() const override { return state_.whyCannotType; }
    Result<void> Type(std::string_view text, bool enter) override
    {
        if (state_.typingFails)
            return Failure(*state_.typingFails);
        state_.typed.push_back(std::string(text) + (enter ? "\n" : ""));
        return {};
    }

private:
    FakeSessionState& state_;
};

class FakeSystemStart final : public SystemStart {
public:
    explicit FakeSystemStart(FakeSessionState& state) : state_(state) {}
    Result<bool> IsOn() const override { return state_.startsWithSystem; }
    Result<void> Set(bool on) override
    {
        if (state_.systemStartFails)
            return Failure(*state_.systemStartFails);
        state_.startsWithSystem = on;
        return {};
    }

private:
    FakeSessionState& state_;
};

// A session over `state`, which must outlive it.
inline DeskSession FakeSession(FakeSessionState& state)
{
    return {.typer = std::make_unique<FakeKeyTyper>(state),
            .systemStart = std::make_unique<FakeSystemStart>(state),
            .localTime = [&state] { return state.now; }};
}
