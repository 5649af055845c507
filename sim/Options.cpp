#include "Options.h"

#include <charconv>
#include <string_view>

const char* const Usage =
    "Usage: card-reader-sim [--every MS [--random | --count]] [--log]\n"
    "\n"
    "Stands in for a card reader on a 2400 bit/s 8N1 serial line. Opens a pseudo-terminal and\n"
    "prints the path of its device side (e.g. /dev/pts/7) as the first line of output: give it to\n"
    "the program as its port. Each card code goes out as five bytes paced like the real line,\n"
    "about 4.17 ms apart.\n"
    "\n"
    "By default every line of standard input is one code: five bytes in hexadecimal, two digits\n"
    "each, spaces between bytes optional (\"04 A1 3C 7F 22\" or \"04A13C7F22\"). Blank lines and\n"
    "lines starting with '#' are skipped; a malformed line is reported on standard error and\n"
    "skipped. The simulator stops at the end of input, on Ctrl-C or when terminated.\n"
    "\n"
    "  --every MS   send a code every MS milliseconds instead of reading standard input\n"
    "  --random     with --every: random codes (the default)\n"
    "  --count      with --every: codes counting up from 00 00 00 00 01\n"
    "  --log        after the device path, print each code sent as\n"
    "               \"<CLOCK_MONOTONIC seconds of its last byte> <code>\"\n"
    "  --help       show this text\n"
    "\n"
    "Codes sent while no program holds the port are lost, as on a real line.\n";

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error)
{
    Options options;
    bool random = false;
    bool counting = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--random") {
            random = true;
        } else if (arg == "--count") {
            counting = true;
        } else if (arg == "--log") {
            options.logSent = true;
        } else if (arg == "--every") {
            if (i + 1 == argc) {
                error = "--every needs a number of milliseconds";
                return std::nullopt;
            }
            const std::string_view value = argv[++i];
            const auto [end, failure] =
                std::from_chars(value.data(), value.data() + value.size(), options.everyMs);
            if (failure != std::errc() || end != value.data() + value.size() || options.everyMs <= 0) {
                error = "--every needs a positive number of milliseconds, not '" + std::string(value)
                        + "'";
                return std::nullopt;
            }
        } else {
            error = "unknown option '" + std::string(arg) + "'";
            return std::nullopt;
        }
    }
    if (random && counting) {
        error = "--random and --count exclude each other";
        return std::nullopt;
    }
    if ((random || counting) && options.everyMs == 0) {
        error = "--random and --count go with --every MS";
        return std::nullopt;
    }
    if (options.everyMs > 0)
        options.source = counting ? CodeSource::Counting : CodeSource::Random;
    return options;
}
