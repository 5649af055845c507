/*
 * Turns the command line into an Options value, or into the first mistake found in it, and holds
 * the usage text. ParseOptions walks the arguments once, left to right, and hands each value to a
 * small parser that accepts it only when the whole text is used up. Rules between options are
 * checked after that walk. They tell an absent option by the value its field starts with, such as
 * 0 or a negative gap, so the parsers must refuse those values when typed.
 */
#include "Options.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

// The limits and defaults in this text are typed by hand: 8 suffix bytes, 16 stray bytes and 30 ms
// for --repeat must change together with MaxSuffixBytes, MaxStrayBytes and Options::repeatMs. The
// error messages build their limits from the constants.
const char* const Usage =
    "Usage: card-reader-sim [--every MS [--random | --count] [--last HEX]] [--hold MS [--repeat MS]]\n"
    "                       [--suffix HEX] [--noise N [--noise-gap MS | MIN-MAX]] [--packets MS]\n"
    "                       [--shared-port] [--log]\n"
    "       card-reader-sim --every MS --flood MS [--flood-byte HEX] [--packets MS] [--shared-port]\n"
    "                       [--log]\n"
    "\n"
    "Stands in for a card reader on a 2400 bit/s 8N1 serial line. Opens a pseudo-terminal and\n"
    "prints the path of its device side (e.g. /dev/pts/7) as the first line of output: give it to\n"
    "the program as its port. Each card code goes out as five bytes paced like the real line,\n"
    "about 4.17 ms apart; codes due faster than that follow each other back to back.\n"
    "\n"
    "By default every line of standard input is one code: five bytes in hexadecimal, two digits\n"
    "each, spaces between bytes optional (\"04 A1 3C 7F 22\" or \"04A13C7F22\"). Blank lines and\n"
    "lines starting with '#' are skipped; a malformed line is reported on standard error and\n"
    "skipped. The simulator stops at the end of input, on Ctrl-C or when terminated.\n"
    "\n"
    "  --every MS    send a code every MS milliseconds instead of reading standard input\n"
    "  --random      with --every: random codes (the default)\n"
    "  --count       with --every: codes counting up from 00 00 00 00 01\n"
    "  --last HEX    with --every: every code ends in this byte, e.g. 0D; with --count the\n"
    "                first four bytes count up (00 00 00 01 0D), so each card's code is its own\n"
    "  --hold MS     a card held on the reader: each code is sent again and again for MS\n"
    "                milliseconds, as many 125 kHz readers do while a card lies on them\n"
    "  --repeat MS   with --hold: the code is sent every MS milliseconds (default 30)\n"
    "  --suffix HEX  bytes sent after each code, e.g. 0D0A for CR LF (up to 8 bytes)\n"
    "  --noise N     N stray bytes of random value (1 to 16) before each card, as a line\n"
    "                glitch or a reader being plugged in sends: a second before the card is\n"
    "                laid on (with --every shorter than 2 s, half the gap before it); a typed\n"
    "                code then goes out a second after its line\n"
    "  --noise-gap MS  with --noise: the line is silent for MS milliseconds (0 or more) from\n"
    "                the stray bytes' last stop bit to the card's first start bit, instead of a\n"
    "                second from the first stray byte to the card; MIN-MAX (e.g. 5-38): a random\n"
    "                gap in that range for each card. With --every, under half of it\n"
    "  --flood MS    with --every: no cards at all; every --every milliseconds, random bytes\n"
    "                back to back for MS milliseconds (shorter than --every), as a device sending\n"
    "                at the wrong speed or a broken cable does. --log lists nothing\n"
    "  --flood-byte HEX  with --flood: every byte of the flood is this one, e.g. 00 or FF, as a\n"
    "                line stuck on one value sends\n"
    "  --packets MS  bytes reach the port in packets every MS milliseconds, as a USB serial\n"
    "                adapter's latency timer hands them over (commonly 16); each byte is still\n"
    "                timed as the line sends it and waits for the next packet\n"
    "  --shared-port  send while no program holds the port exclusively too, for a program\n"
    "                that cannot hold it so (under Wine a COM port's hold is not exclusive);\n"
    "                what nobody reads then waits in the port's queue\n"
    "  --log         after the device path, print each code sent as\n"
    "                \"<CLOCK_MONOTONIC seconds of its last byte> <code>\"; the time its last\n"
    "                byte reached the port. Stray bytes are not printed: every line is a code\n"
    "  --help        show this text\n"
    "\n"
    "Examples: --every 2000 --count --hold 1000 --repeat 30 lays a new card on the reader every\n"
    "2 s and leaves it there for 1 s. --every 3000 --count --noise 1 sends a stray byte, and a\n"
    "second later a card, every 3 s. --every 730 --count --noise 2 --noise-gap 5-38 sends two\n"
    "stray bytes 5 to 38 ms before each card. --every 730 --flood 250 floods the line for 250 ms\n"
    "of every 730; with --flood-byte 00 the line is stuck on 00 for that long. --every 730 --count\n"
    "--last 0D --noise 1 --noise-gap 8-30 sends a stray byte 8 to 30 ms before each card, whose\n"
    "code ends in 0D as a reader's CR would.\n"
    "\n"
    "Codes sent while no program holds the port are lost, as on a real line.\n";

namespace {

constexpr std::size_t MaxSuffixBytes = 8;
// A glitch is a few bytes; more would be a second reader, not noise.
constexpr int MaxStrayBytes = 16;

// A mistake in the options, in the words the user is shown.
Failed<Error> Mistake(std::string text) { return Failure(Error{.text = std::move(text)}); }

// The option's name comes in only for the message, so one parser serves --every, --hold, --repeat,
// --flood and --packets. Zero is refused because ParseOptions reads a zero everyMs, holdMs or
// floodMs as not given.
Result<int> ParseMilliseconds(std::string_view option, std::string_view value)
{
    int ms = 0;
    const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), ms);
    // from_chars stops at the first character it cannot use and still reports success: "30ms"
    // gives 30 with end at the m, so end must also be the end of the text. A number too big for
    // int comes back as an error code.
    if (failure != std::errc() || end != value.data() + value.size() || ms <= 0)
        return Mistake(std::string(option) + " needs a positive number of milliseconds, not '"
                       + std::string(value) + "'");
    return ms;
}

Result<int> ParseStrayBytes(std::string_view value)
{
    int count = 0;
    const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), count);
    if (failure != std::errc() || end != value.data() + value.size() || count <= 0 || count > MaxStrayBytes)
        return Mistake("--noise needs 1 to " + std::to_string(MaxStrayBytes) + " stray bytes, not '"
                       + std::string(value) + "'");
    return count;
}

// "MS" or "MIN-MAX", milliseconds of silence, 0 or more.
Result<std::pair<int, int>> ParseNoiseGap(std::string_view value)
{
    const auto failure = [&] {
        return Mistake("--noise-gap needs milliseconds (0 or more) or a range MIN-MAX, not '"
                       + std::string(value) + "'");
    };
    const auto number = [](std::string_view digits) -> std::optional<int> {
        int ms = 0;
        const auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
        // An empty half is refused, so "5-" and "-5" both fail: the second has its dash at 0 and
        // nothing before it. The sign test is for "5--3", whose second half is "-3".
        if (digits.empty() || failed != std::errc() || end != digits.data() + digits.size() || ms < 0)
            return std::nullopt;
        return ms;
    };
    const std::size_t dash = value.find('-');
    // The text splits at the first dash: "5-38" gives 5 and 38. Without a dash, substr up to npos
    // is the whole value and max copies min, so "20" becomes the range 20 to 20.
    const std::optional<int> min = number(value.substr(0, dash));
    const std::optional<int> max = dash == std::string_view::npos ? min : number(value.substr(dash + 1));
    // Equal ends are allowed; a reversed range such as 38-5 is not, so a returned pair has its
    // minimum first.
    if (!min || !max || *min > *max)
        return failure();
    return std::pair(*min, *max);
}

// One byte as two hexadecimal digits, e.g. 0D.
Result<std::uint8_t> ParseByte(std::string_view option, std::string_view value)
{
    std::uint8_t byte = 0;
    const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), byte, 16);
    // The length test is what demands both digits: from_chars alone would take "D" as 13. "0x"
    // fails as well, because parsing stops at the x.
    if (value.size() != 2 || failure != std::errc() || end != value.data() + value.size())
        return Mistake(std::string(option) + " needs one byte as two hexadecimal digits (e.g. 0D), not '"
                       + std::string(value) + "'");
    return byte;
}

Result<std::vector<std::uint8_t>> ParseSuffix(std::string_view value)
{
    // Checked before the loop, which reads two characters at a time: with an odd length the last
    // pair would run past the end of the value. Spaces are not skipped, so "0D 0A", five
    // characters, is refused here.
    if (value.empty() || value.size() % 2 != 0 || value.size() / 2 > MaxSuffixBytes)
        return Mistake("--suffix needs 1 to " + std::to_string(MaxSuffixBytes)
                       + " bytes as pairs of hexadecimal digits (e.g. 0D0A), not '" + std::string(value)
                       + "'");
    std::vector<std::uint8_t> suffix;
    for (std::size_t i = 0; i < value.size(); i += 2) {
        std::uint8_t byte = 0;
        const char* const digits = value.data() + i;
        const auto [end, failure] = std::from_chars(digits, digits + 2, byte, 16);
        // Both digits must be used up: "0G" stops after the 0 and is refused.
        if (failure != std::errc() || end != digits + 2)
            return Mistake("--suffix: '" + std::string(value.substr(i, 2)) + "' is not a hexadecimal byte");
        suffix.push_back(byte);
    }
    return suffix;
}

}  // namespace

// An option given twice keeps its last value: --every 100 --every 200 gives 200.
Result<Options> ParseOptions(int argc, char** argv)
{
    Options options;
    bool random = false;
    bool counting = false;
    // Needed because repeatMs starts at 30, so its value cannot tell whether --repeat was given.
    bool repeatGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option that reads argv[++i] below must be in this list: the check that follows keeps
        // that read from reaching argv[argc], which is a null pointer.
        const bool takesValue = arg == "--every" || arg == "--hold" || arg == "--repeat"
                                || arg == "--suffix" || arg == "--noise" || arg == "--noise-gap"
                                || arg == "--packets" || arg == "--flood" || arg == "--last"
                                || arg == "--flood-byte";
        // Only a value missing at the very end is caught here. In "--every --log" the value is
        // taken to be --log, and ParseMilliseconds refuses it.
        if (takesValue && i + 1 == argc) {
            const bool takesByte = arg == "--last" || arg == "--flood-byte";
            const char* const needs = arg == "--suffix"      ? " needs hexadecimal bytes"
                                      : takesByte            ? " needs a hexadecimal byte"
                                      : arg == "--noise"     ? " needs a number of bytes"
                                      : arg == "--noise-gap" ? " needs milliseconds or a range MIN-MAX"
                                                             : " needs a number of milliseconds";
            return Mistake(std::string(arg) + needs);
        }
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--random") {
            random = true;
        } else if (arg == "--count") {
            counting = true;
        } else if (arg == "--log") {
            options.logSent = true;
        } else if (arg == "--shared-port") {
            options.sharedPort = true;
        } else if (arg == "--last" || arg == "--flood-byte") {
            (arg == "--last" ? options.lastByte : options.floodByte) = TRY(ParseByte(arg, argv[++i]));
        } else if (arg == "--every") {
            // ++i moves past the value, so the loop does not take it for an option; arg was set
            // before that step and still views the option's name.
            options.everyMs = TRY(ParseMilliseconds(arg, argv[++i]));
        } else if (arg == "--hold") {
            options.holdMs = TRY(ParseMilliseconds(arg, argv[++i]));
        } else if (arg == "--repeat") {
            options.repeatMs = TRY(ParseMilliseconds(arg, argv[++i]));
            repeatGiven = true;
        } else if (arg == "--suffix") {
            options.suffix = TRY(ParseSuffix(argv[++i]));
        } else if (arg == "--noise") {
            options.noiseBytes = TRY(ParseStrayBytes(argv[++i]));
        } else if (arg == "--noise-gap") {
            std::tie(options.noiseGapMinMs, options.noiseGapMaxMs) = TRY(ParseNoiseGap(argv[++i]));
        } else if (arg == "--flood") {
            options.floodMs = TRY(ParseMilliseconds(arg, argv[++i]));
        } else if (arg == "--packets") {
            options.packetMs = TRY(ParseMilliseconds(arg, argv[++i]));
        } else {
            return Mistake("unknown option '" + std::string(arg) + "'");
        }
    }
    // These rules wait until the whole line is read, so "--count --every 2000" passes just like
    // the other order.
    if (random && counting)
        return Mistake("--random and --count exclude each other");
    if ((random || counting) && options.everyMs == 0)
        return Mistake("--random and --count go with --every MS");
    if (options.lastByte && options.everyMs == 0)
        return Mistake("--last goes with --every MS: it ends the codes the simulator makes up");
    if (options.floodByte && options.floodMs == 0)
        return Mistake("--flood-byte goes with --flood MS");
    if (repeatGiven && options.holdMs == 0)
        return Mistake("--repeat goes with --hold MS");
    // ParseNoiseGap lets no negative number through, so a negative minimum means the option is
    // absent, while 0 is a real gap. The limit of half of --every, checked below, applies only
    // with --every: at 730 a gap of 364 passes and 365 does not. Its 2LL doubles in long long,
    // where an int cannot overflow.
    const bool gapGiven = options.noiseGapMinMs >= 0;
    if (gapGiven && options.noiseBytes == 0)
        return Mistake("--noise-gap goes with --noise N");
    // The stray bytes belong between the previous card and this one, as without the option.
    if (gapGiven && options.everyMs > 0 && 2LL * options.noiseGapMaxMs >= options.everyMs)
        return Mistake("--noise-gap must stay under half of --every");
    // --repeat and --noise-gap are not named in the last test of this block: by now they are
    // refused unless --hold or --noise is there too, and those two are named.
    if (options.floodMs > 0) {
        // Asked first: with everyMs at 0 the length test below would be true as well and would
        // blame the length instead.
        if (options.everyMs == 0)
            return Mistake("--flood goes with --every MS");
        if (options.floodMs >= options.everyMs)
            return Mistake("--flood must be shorter than --every, or the line never rests");
        // A flood sends no card: nothing a card would be or carry goes with it.
        if (random || counting || options.holdMs > 0 || !options.suffix.empty() || options.noiseBytes > 0
            || options.lastByte)
            return Mistake("--flood sends no cards: it goes with no --random, --count, --last, --hold, "
                           "--suffix or --noise");
    }
    // --random needs no test, being the default once --every is given; its flag serves only the
    // conflict checks. A flood ends up as Random too, so floodMs, not source, tells a flood from
    // cards. Without --every the source stays Input.
    if (options.everyMs > 0)
        options.source = counting ? CodeSource::Counting : CodeSource::Random;
    return options;
}
