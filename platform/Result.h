#pragma once

// What can fail returns a Result: the value, or why there is none (an Error unless the failure
// needs a type of its own). One convention for the whole program (GCC 12 has no std::expected);
// exceptions are kept for what the program cannot go on after.
//
//     Result<SerialPort, PortOpenFailure> port = SerialPort::Open(name);
//     if (!port)
//         return Failure(port.Error());
//     Use(*port);
//
// or, where the failure is only passed on, in one line with TRY (below):
//
//     SerialPort port = TRY(SerialPort::Open(name));

#include "platform/Error.h"

#include <cassert>
#include <optional>
#include <utility>
#include <variant>

// Why there is no value; made by Failure().
template <typename E>
struct Failed {
    E error;
};

template <typename E>
Failed<std::decay_t<E>> Failure(E&& error)
{
    return {std::forward<E>(error)};
}

template <typename T, typename E = Error>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    template <typename F>
    Result(Failed<F> failed) : state_(std::in_place_index<1>, std::move(failed.error))
    {
    }

    bool Ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return Ok(); }

    T& operator*() &
    {
        assert(Ok());
        return std::get<0>(state_);
    }
    const T& operator*() const&
    {
        assert(Ok());
        return std::get<0>(state_);
    }
    T&& operator*() &&
    {
        assert(Ok());
        return std::get<0>(std::move(state_));
    }
    // The value, moved out; for TRY.
    T TakeValue() && { return std::move(**this); }

    T* operator->() { return &**this; }
    const T* operator->() const { return &**this; }

    const E& Error() const
    {
        assert(!Ok());
        return std::get<1>(state_);
    }

private:
    std::variant<T, E> state_;
};

// Something done, or why it could not be.
template <typename E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    template <typename F>
    Result(Failed<F> failed) : error_(std::move(failed.error))
    {
    }

    bool Ok() const noexcept { return !error_.has_value(); }
    explicit operator bool() const noexcept { return Ok(); }

    // Nothing to take; for TRY.
    void TakeValue() && { assert(Ok()); }

    const E& Error() const
    {
        assert(!Ok());
        return *error_;
    }

private:
    std::optional<E> error_;
};

// The value of `expression`, a Result, when it has one; otherwise returns its failure from the
// function it stands in, whose own Result takes that error. A GNU statement expression, as GCC and
// Clang both build it: a plain function cannot return from its caller.
#define TRY(expression)                                    \
    ({                                                     \
        auto tried_ = (expression);                        \
        if (!tried_)                                       \
            return Failure(tried_.Error());                \
        std::move(tried_).TakeValue();                     \
    })
