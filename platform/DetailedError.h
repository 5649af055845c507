#pragma once

#include <stdexcept>
#include <string>
#include <utility>

// An error whose message is what the user is told, with a detail that says why, for whoever wants
// to know more. The standard error box shows the detail under the message.
class DetailedError : public std::runtime_error {
public:
    DetailedError(const std::string& message, std::string detail)
        : std::runtime_error(message), detail_(std::move(detail))
    {
    }

    const std::string& Detail() const noexcept { return detail_; }

private:
    std::string detail_;
};
