#include "profile/ProfileText.h"

#include <utility>

namespace profile {

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Only ASCII letters fold: the files come from machines with other code pages, and folding bytes of
// a multi-byte sequence would make unrelated names equal.
char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

bool BreaksLine(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::size_t BodyStart(std::string_view content)
{
    return content.starts_with(Utf8Bom) ? Utf8Bom.size() : 0;
}

// DOS-era files end with a Ctrl-Z. It is a blank, and it stays the last byte of the file: what a
// save adds goes in before it.
std::size_t BodyEnd(std::string_view content)
{
    std::size_t end = content.size();
    while (end > BodyStart(content) && content[end - 1] == '\x1A') {
        --end;
    }
    return end;
}

enum class LineKind { Other, Comment, Section, Key };

// Offsets are into the whole file so that an edit can splice the original bytes around a line.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;   // where the line ending starts
    std::size_t next = 0;  // where the following line starts
    LineKind kind = LineKind::Other;
    std::string_view name;       // section or key name, blanks trimmed
    std::size_t valueBegin = 0;  // key lines: first non-blank after "=", or `end`
};

Line Classify(std::string_view content, std::size_t begin, std::size_t end, std::size_t next)
{
    Line line;
    line.begin = begin;
    line.end = end;
    line.next = next;
    const std::string_view text = content.substr(begin, end - begin);
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return line;
    }
    if (text[first] == ';') {
        line.kind = LineKind::Comment;
        return line;
    }
    if (text[first] == '[') {
        const std::string_view rest = text.substr(first + 1);
        line.kind = LineKind::Section;
        line.name = TrimBlanks(rest.substr(0, rest.find(']')));
        return line;
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return line;
    }
    line.kind = LineKind::Key;
    line.name = TrimBlanks(text.substr(0, equals));
    std::size_t value = begin + equals + 1;
    while (value < end && IsBlank(content[value])) {
        ++value;
    }
    line.valueBegin = value;
    return line;
}

// Walks the lines between the byte-order mark and the final Ctrl-Z; CRLF, LF and a lone CR each
// end a line.
class Lines {
public:
    explicit Lines(std::string_view content)
        : content_(content.substr(0, BodyEnd(content))), pos_(BodyStart(content))
    {
    }

    std::optional<Line> Next()
    {
        if (pos_ >= content_.size()) {
            return std::nullopt;
        }
        const std::size_t begin = pos_;
        const std::size_t breakAt = content_.find_first_of("\r\n", begin);
        if (breakAt == std::string_view::npos) {
            pos_ = content_.size();
            return Classify(content_, begin, content_.size(), content_.size());
        }
        std::size_t next = breakAt + 1;
        if (content_[breakAt] == '\r' && next < content_.size() && content_[next] == '\n') {
            ++next;
        }
        pos_ = next;
        return Classify(content_, begin, breakAt, next);
    }

private:
    std::string_view content_;
    std::size_t pos_;
};

// Where the section and key of a request are, as far as they exist.
struct Target {
    std::optional<Line> header;
    std::optional<Line> key;
    std::optional<Line> lastKey;
};

Target Locate(std::string_view content, std::string_view section, std::string_view key)
{
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    Target found;
    Lines lines(content);
    while (const std::optional<Line> line = lines.Next()) {
        if (line->kind == LineKind::Section) {
            if (found.header) {
                break;  // a later section of the same name is never consulted
            }
            if (SameName(line->name, section)) {
                found.header = line;
            }
            continue;
        }
        if (!found.header || line->kind != LineKind::Key) {
            continue;
        }
        found.lastKey = line;
        if (SameName(line->name, key)) {
            found.key = line;
            break;
        }
    }
    return found;
}

// Cuts at `limit` bytes, moving back to the start of a UTF-8 sequence that would be split. Bytes
// that are not valid UTF-8 are cut where they fall: they are some other code page's text.
std::string_view CutValue(std::string_view value, std::size_t limit)
{
    if (value.size() <= limit) {
        return value;
    }
    std::size_t lead = limit;
    for (int back = 0; back < 4 && lead > 0; ++back) {
        --lead;
        const auto byte = static_cast<unsigned char>(value[lead]);
        if ((byte & 0xC0) != 0x80) {
            std::size_t length = 1;
            if ((byte & 0xE0) == 0xC0) {
                length = 2;
            } else if ((byte & 0xF0) == 0xE0) {
                length = 3;
            } else if ((byte & 0xF8) == 0xF0) {
                length = 4;
            }
            return value.substr(0, lead + length > limit ? lead : limit);
        }
    }
    return value.substr(0, limit);
}

// A file with no line yet takes the system's own line ends: Windows' editors before Windows 10
// show a file of bare LFs as one line.
#ifdef _WIN32
constexpr std::string_view NewFileLineEnding = "\r\n";
#else
constexpr std::string_view NewFileLineEnding = "\n";
#endif

std::string_view LineEnding(std::string_view content)
{
    const std::size_t breakAt = content.find_first_of("\r\n");
    if (breakAt == std::string_view::npos)
        return NewFileLineEnding;
    if (content[breakAt] == '\n') {
        return "\n";
    }
    if (breakAt + 1 < content.size() && content[breakAt + 1] == '\n') {
        return "\r\n";
    }
    return "\r";
}

}  // namespace

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<std::string> FindValue(std::string_view content, std::string_view section,
                                     std::string_view key)
{
    if (content.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const Target found = Locate(content, section, key);
    if (!found.key) {
        return std::nullopt;
    }
    std::string_view value =
        TrimBlanks(content.substr(found.key->valueBegin, found.key->end - found.key->valueBegin));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(CutValue(value, MaxValueLength));
}

Result<std::string> WithValue(std::string_view content, std::string_view section, std::string_view key,
                              std::string_view value)
{
    if (BreaksLine(section) || BreaksLine(key) || BreaksLine(value))
        return Failure(Error{.text = "The text to save contains a line break or a NUL byte."});
    const Target found = Locate(content, section, key);
    std::string result;
    result.reserve(content.size() + section.size() + key.size() + value.size() + 8);

    if (found.key) {
        result.append(content.substr(0, found.key->valueBegin));
        result.append(value);
        result.append(content.substr(found.key->end));
        return result;
    }

    const std::string_view eol = LineEnding(content);
    if (found.header) {
        const Line& after = found.lastKey ? *found.lastKey : *found.header;
        result.append(content.substr(0, after.next));
        if (after.next == after.end) {
            result.append(eol);  // that line was the last one and had no line ending
        }
        result.append(key).append("=").append(value);
        // A lone CR right before an LF would be read as one CRLF and swallow the blank line that
        // follows, so that one line ending is written as CRLF.
        if (eol == "\r" && after.next < content.size() && content[after.next] == '\n') {
            result.append("\r\n");
        } else {
            result.append(eol);
        }
        result.append(content.substr(after.next));
        return result;
    }

    const std::size_t end = BodyEnd(content);
    result.append(content.substr(0, end));
    if (end > BodyStart(content) && content[end - 1] != '\n' && content[end - 1] != '\r') {
        result.append(eol);
    }
    result.append("[").append(section).append("]").append(eol);
    result.append(key).append("=").append(value).append(eol);
    result.append(content.substr(end));
    return result;
}
}  // namespace profile
