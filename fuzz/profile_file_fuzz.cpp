// Feeds arbitrary bytes to the profile reader and writer. The input is the file's content,
// optionally followed by "\0section\0key\0value" so that the names and the value are fuzzed too;
// without three NULs the program's own CONFIG/COMPORT setting is used. Content that starts with the
// UTF-16LE byte-order mark is also checked as a UTF-16 file: turned into text and back, and saved.

#include "platform/ProfileEncoding.h"
#include "platform/ProfileText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Request {
    std::string_view content;
    std::string_view section = "CONFIG";
    std::string_view key = "COMPORT";
    std::string_view value = "COM4";
};

Request Split(std::string_view input)
{
    Request request;
    request.content = input;
    std::size_t cuts[3];
    std::size_t end = input.size();
    for (int i = 2; i >= 0; --i) {
        const std::size_t at = end == 0 ? std::string_view::npos : input.rfind('\0', end - 1);
        if (at == std::string_view::npos) {
            return request;
        }
        cuts[i] = at;
        end = at;
    }
    request.content = input.substr(0, cuts[0]);
    request.section = input.substr(cuts[0] + 1, cuts[1] - cuts[0] - 1);
    request.key = input.substr(cuts[1] + 1, cuts[2] - cuts[1] - 1);
    request.value = input.substr(cuts[2] + 1);
    return request;
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

void Check(bool holds, const char* what)
{
    if (!holds) {
        Fail(what);
    }
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool HasAny(std::string_view text, std::string_view bytes)
{
    return text.find_first_of(bytes) != std::string_view::npos;
}

const std::string_view LineBreaks("\r\n\0", 3);

bool CleanName(std::string_view name)
{
    return !name.empty() && !IsBlank(name.front()) && !IsBlank(name.back()) &&
           !HasAny(name, std::string_view("]=;\r\n\0", 6));
}

// A value that a read gives back exactly as it was written. A Ctrl-Z that ends it would be a
// blank where the value ends the file.
bool CleanValue(std::string_view value)
{
    if (HasAny(value, LineBreaks) || value.size() > profile::MaxValueLength) {
        return false;
    }
    if (!value.empty() &&
        (IsBlank(value.front()) || IsBlank(value.back()) || value.back() == '\x1A')) {
        return false;
    }
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    return !quoted;
}

struct RawLine {
    std::string_view text;
    std::string_view ending;
};

std::vector<RawLine> SplitLines(std::string_view bytes)
{
    std::vector<RawLine> lines;
    while (!bytes.empty()) {
        std::size_t end = bytes.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            lines.push_back({bytes, {}});
            break;
        }
        std::size_t next = end + 1;
        if (bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n') {
            ++next;
        }
        lines.push_back({bytes.substr(0, end), bytes.substr(end, next - end)});
        bytes.remove_prefix(next);
    }
    return lines;
}

bool Same(const RawLine& a, const RawLine& b)
{
    return a.text == b.text && a.ending == b.ending;
}

// The Ctrl-Zs that end a file (DOS-era files end with one).
std::string_view FinalCtrlZs(std::string_view body)
{
    std::size_t end = body.size();
    while (end > 0 && body[end - 1] == '\x1A') {
        --end;
    }
    return body.substr(end);
}

// The output is the input with one line's value replaced, or with one or two lines inserted (the
// line before an insertion at the very end may gain a line ending), and nothing else; the
// byte-order mark stays first and the final Ctrl-Zs stay last.
void CheckOnlyTargetChanged(std::string_view before, std::string_view after)
{
    const std::string_view bom = "\xEF\xBB\xBF";
    const bool hadBom = before.starts_with(bom);
    Check(hadBom == after.starts_with(bom), "byte-order mark kept");
    if (hadBom) {
        before.remove_prefix(bom.size());
        after.remove_prefix(bom.size());
    }
    const std::string_view ctrlZs = FinalCtrlZs(before);
    Check(FinalCtrlZs(after) == ctrlZs, "final Ctrl-Zs kept last");
    before.remove_suffix(ctrlZs.size());
    after.remove_suffix(ctrlZs.size());
    const std::vector<RawLine> old = SplitLines(before);
    const std::vector<RawLine> now = SplitLines(after);
    Check(now.size() >= old.size() && now.size() <= old.size() + 2, "line count");
    std::size_t same = 0;
    while (same < old.size() && Same(old[same], now[same])) {
        ++same;
    }
    // Everything before the target line is untouched.
    std::size_t prefix = 0;
    for (std::size_t i = 0; i < same; ++i) {
        prefix += old[i].text.size() + old[i].ending.size();
    }
    Check(after.substr(0, prefix) == before.substr(0, prefix), "bytes before the target line");

    const std::size_t inserted = now.size() - old.size();
    if (inserted == 0) {
        if (same == old.size()) {
            return;
        }
        const std::string_view was = old[same].text;
        const std::string_view keyPart = was.substr(0, was.find('=') + 1);
        Check(now[same].text.starts_with(keyPart), "key part of the changed line kept");
        Check(now[same].ending == old[same].ending, "line ending of the changed line kept");
        for (std::size_t i = same + 1; i < old.size(); ++i) {
            Check(Same(old[i], now[i]), "lines after the changed line kept");
        }
        return;
    }
    std::size_t resume = same + inserted;  // first line of `now` that continues `old`
    if (same < old.size() && old[same].ending.empty() && !now.back().ending.empty()) {
        Check(same + 1 == old.size() && now[same].text == old[same].text, "last line gains an end");
        resume = now.size();
    }
    for (std::size_t i = resume; i < now.size(); ++i) {
        Check(Same(old[i - inserted], now[i]), "lines after the inserted ones kept");
    }
}

// Reads and saves `content` as the profile functions see a file's text.
void CheckText(std::string_view content, const Request& request)
{
    const std::optional<std::string> found =
        profile::FindValue(content, request.section, request.key);
    if (found) {
        Check(found->size() <= profile::MaxValueLength, "value cut to the limit");
    }

    const bool breaks = HasAny(request.section, LineBreaks) || HasAny(request.key, LineBreaks) ||
                        HasAny(request.value, LineBreaks);
    std::string after;
    try {
        after = profile::WithValue(content, request.section, request.key, request.value);
    } catch (const std::invalid_argument&) {
        Check(breaks, "only text that breaks a line is refused");
        return;
    }
    Check(!breaks, "text that breaks a line is refused");

    // A key starting with "[" would read back as a section header, as it does on Windows.
    const bool readable = content.find('\0') == std::string_view::npos &&
                          CleanName(request.section) && CleanName(request.key) &&
                          request.key.front() != '[' && CleanValue(request.value);
    if (!readable) {
        return;
    }
    const std::optional<std::string> readBack =
        profile::FindValue(after, request.section, request.key);
    Check(readBack && *readBack == request.value, "a saved value reads back");
    CheckOnlyTargetChanged(content, after);
    Check(profile::WithValue(after, request.section, request.key, request.value) == after,
          "saving the same value again changes nothing");
}

bool IsAscii(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// A UTF-16 file: its text comes back to the same bytes, and a save goes back into UTF-16.
void CheckUtf16File(std::string_view bytes, const Request& request)
{
    const profile::DecodedText decoded = profile::Decode(bytes);
    Check(decoded.encoding == profile::Encoding::Utf16Le, "a UTF-16LE byte-order mark is UTF-16");
    if (!decoded.problem.empty()) {
        Check(decoded.text.empty(), "a refused file has no text");
        return;
    }
    const std::optional<std::string> again = profile::Encode(decoded.encoding, decoded.text);
    Check(again && *again == bytes, "a UTF-16 file's text encodes to the same bytes");
    CheckText(decoded.text, request);

    std::string after;
    try {
        after = profile::WithValue(decoded.text, request.section, request.key, request.value);
    } catch (const std::invalid_argument&) {
        return;
    }
    const std::optional<std::string> saved = profile::Encode(decoded.encoding, after);
    if (IsAscii(request.section) && IsAscii(request.key) && IsAscii(request.value)) {
        Check(saved.has_value(), "ASCII text always goes into a UTF-16 file");
    }
    if (saved) {
        const profile::DecodedText reread = profile::Decode(*saved);
        Check(reread.problem.empty() && reread.text == after, "a saved UTF-16 file reads as saved");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const Request request = Split(input);
    CheckText(request.content, request);
    if (request.content.starts_with("\xFF\xFE")) {
        CheckUtf16File(request.content, request);
    }
    return 0;
}
