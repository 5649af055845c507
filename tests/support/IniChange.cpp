/*
 * Compares two texts of an INI file line by line, endings included. The byte-order mark and the
 * final Ctrl-Zs must agree and are cut off first; then the first differing line is found. The line
 * counts decide whether one line was replaced or one or two were inserted, and the lines after
 * that must match, shifted by the number inserted. The first breach found is returned as a
 * message.
 */
#include "support/IniChange.h"

#include <vector>

namespace {

struct RawLine {
    std::string_view text;
    std::string_view ending;
    bool operator==(const RawLine&) const = default;
};

// \r\n, a lone \n and a lone \r each end a line: "a\r\nb" gives {"a", "\r\n"} and {"b", ""}. An
// ending at the very end adds no empty line after it. The views point into the caller's bytes.
std::vector<RawLine> SplitLines(std::string_view bytes)
{
    std::vector<RawLine> lines;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            lines.push_back({bytes, {}});
            break;
        }
        std::size_t next = end + 1;
        if (bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n')
            ++next;
        lines.push_back({bytes.substr(0, end), bytes.substr(end, next - end)});
        bytes.remove_prefix(next);
    }
    return lines;
}

// The Ctrl-Zs that end a file (DOS-era files end with one).
std::string_view FinalCtrlZs(std::string_view body)
{
    std::size_t end = body.size();
    while (end > 0 && body[end - 1] == '\x1A')
        --end;
    return body.substr(end);
}

// The ending a save gives the lines it adds: the file's first, or for a file without one the
// system's own.
std::string_view FirstEnding(const std::vector<RawLine>& lines)
{
    // Only the last line can lack an ending, so the fallback serves an empty file or a single
    // unended line.
    for (const RawLine& line : lines)
        if (!line.ending.empty())
            return line.ending;
#ifdef _WIN32
    return "\r\n";
#else
    return "\n";
#endif
}

std::string Line(std::size_t index, const char* what)
{
    return "line " + std::to_string(index + 1) + ": " + what;
}

}  // namespace

std::string WhatElseChanged(std::string_view before, std::string_view after, const WrittenValue* written)
{
    constexpr std::string_view Bom = "\xEF\xBB\xBF";
    const bool hadBom = before.starts_with(Bom);
    if (hadBom != after.starts_with(Bom))
        return "the byte-order mark did not stay first";
    if (hadBom) {
        before.remove_prefix(Bom.size());
        after.remove_prefix(Bom.size());
    }
    const std::string_view ctrlZs = FinalCtrlZs(before);
    if (FinalCtrlZs(after) != ctrlZs)
        return "the final Ctrl-Zs did not stay last";
    before.remove_suffix(ctrlZs.size());
    after.remove_suffix(ctrlZs.size());

    const std::vector<RawLine> old = SplitLines(before);
    const std::vector<RawLine> now = SplitLines(after);
    if (now.size() < old.size() || now.size() > old.size() + 2)
        return "lines removed, or more than two added";
    // Index of the first line that differs, or old.size() when all old lines are still in place.
    std::size_t same = 0;
    while (same < old.size() && old[same] == now[same])
        ++same;

    const std::size_t inserted = now.size() - old.size();
    if (inserted == 0) {
        if (same == old.size())
            return {};  // the value was already the one written
        // The key part runs through the first '=', so "Port = 1" must still start with "Port =".
        // What stands between that and the value at the end is left open.
        const std::string_view was = old[same].text;
        if (!now[same].text.starts_with(was.substr(0, was.find('=') + 1)))
            return Line(same, "the key part of the changed line changed");
        if (now[same].ending != old[same].ending)
            return Line(same, "the line ending of the changed line changed");
        if (written != nullptr && !now[same].text.ends_with(written->value))
            return Line(same, "the changed line does not end with the value written");
        for (std::size_t i = same + 1; i < old.size(); ++i)
            if (now[i] != old[i])
                return Line(i, "a line after the changed one changed");
        return {};
    }

    // Adding after an unended last line forces an ending onto it, so it differs although its text
    // does not. "a=1" becoming "a=1\nb=2\n" gives same = 0 and firstInserted = 1.
    const bool lastLineGainsEnd = same < old.size() && old[same].ending.empty() && !now.back().ending.empty();
    if (lastLineGainsEnd && (same + 1 != old.size() || now[same].text != old[same].text))
        return Line(same, "only the last line may gain a line ending");
    const std::size_t firstInserted = same + (lastLineGainsEnd ? 1 : 0);
    const std::size_t resume = firstInserted + inserted;  // the first line that continues `old`
    for (std::size_t i = resume; i < now.size(); ++i)
        if (now[i] != old[i - inserted])
            return Line(i, "a line after the inserted ones changed");
    if (written == nullptr)
        return {};

    const std::string_view ending = FirstEnding(old);
    if (lastLineGainsEnd && now[same].ending != ending)
        return Line(same, "the last line gained another ending than the file's");
    std::size_t at = firstInserted;
    // Two new lines can only be a section header and its key line, in that order.
    if (inserted == 2) {
        if (now[at].text != "[" + std::string(written->section) + "]" || now[at].ending != ending)
            return Line(at, "not the new section's header");
        if (resume != now.size())
            return "a new section goes at the end";
        ++at;
    }
    if (now[at].text != std::string(written->key) + "=" + std::string(written->value))
        return Line(at, "not the new key line");
    // "k=v\r" straight before a blank line's "\n" would read as one \r\n and swallow that line, so
    // here the key line must end with \r\n itself.
    const bool crBeforeBlankLf =
        ending == "\r" && at + 1 < now.size() && now[at + 1].text.empty() && now[at + 1].ending == "\n";
    if (now[at].ending != (crBeforeBlankLf ? std::string_view("\r\n") : ending))
        return Line(at, "the new key line has another ending than the file's");
    return {};
}
