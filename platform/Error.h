#pragma once

#include <string>

// Why something could not be done: the one error that a fallible call answers with (see Result.h),
// where the caller needs no more than words and the system's error number. A failure the caller must
// explain in its own words carries its facts in a type of its own (PortOpenFailure).
//
// The layers below the desk say what failed in English, in the system's own words where it gave
// some; the desk says it again in the interface's language for the user, and keeps the lower words
// as the detail an error box shows under its message.
struct Error {
    std::string text;
    // Why, for whoever wants to know more; empty when the text says all.
    std::string detail = {};
    // The system's error number (errno, or GetLastError() on Windows) when the failure was the
    // system's answer; 0 otherwise.
    int systemCode = 0;
};

// The system's error `code` (errno, or GetLastError() on Windows) in the system's own words.
Error SystemError(int code);

// "text: detail", or the text alone when it says all: an error on one line, for a log or a message.
inline std::string ErrorLine(const Error& error)
{
    return error.detail.empty() ? error.text : error.text + ": " + error.detail;
}
