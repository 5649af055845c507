#pragma once

#include <optional>
#include <string>

enum class CodeSource { Input, Random, Counting };

struct Options {
    CodeSource source = CodeSource::Input;
    int everyMs = 0;        // the gap between generated codes
    bool logSent = false;   // print each code with the CLOCK_MONOTONIC time of its last byte
    bool help = false;
};

// The options, or nothing with the reason in error.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);

extern const char* const Usage;
