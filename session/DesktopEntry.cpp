/*
 * Writes the desktop entry that starts a program with the session, and reads such entries back
 * into their keys and the program that Exec names. Exec carries two layers of escaping:
 * QuoteArgument quotes the argument, then EscapeValue doubles the backslashes, as in any value.
 * Reading undoes them in reverse: DesktopEntryKeys takes off the outer layer, and ExecProgram the
 * inner one from the value that it is given. AutostartEntry copies its path without checking it,
 * so NameableInDesktopEntry has to have accepted the path first.
 */
#include "session/DesktopEntry.h"

#include <iconv.h>

#include <cerrno>

namespace {

// A value's own escapes: a backslash is written as two. (No value written here holds a control
// character, which would need \n, \t, \r.)
std::string EscapeValue(std::string_view value)
{
    std::string escaped;
    for (const char c : value) {
        if (c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// One argument of Exec: quoted, with the characters that stay special inside quotes escaped, and
// "%" doubled.
std::string QuoteArgument(std::string_view argument)
{
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '\\' || c == '"' || c == '`' || c == '$')
            quoted += '\\';
        else if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + '"';
}

std::string UnescapeValue(std::string_view value)
{
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape and is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's': text += ' '; break;
        case 'n': text += '\n'; break;
        case 't': text += '\t'; break;
        case 'r': text += '\r'; break;
        case '\\': text += '\\'; break;
        // An unknown escape keeps its backslash, so nothing of the value is lost.
        default: text += '\\'; text += value[i]; break;
        }
    }
    return text;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // The carriage return is dropped only at the end, which lets files with CRLF line ends be
    // read.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

bool IsUtf8(std::string_view text)
{
    // iconv checks it, as the menu entry's script does with iconv(1).
    const iconv_t check = ::iconv_open("UTF-8", "UTF-8");
    // Without a converter nothing can be checked, and the path counts as not UTF-8.
    if (check == reinterpret_cast<iconv_t>(-1))
        return false;
    // iconv wants a writable input pointer, hence the copy; the output has room to spare, so a
    // failure comes from the text and not from a full buffer.
    std::string in(text), out(text.size() * 4 + 4, '\0');
    char* inAt = in.data();
    char* outAt = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    const bool converted = ::iconv(check, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1);
    ::iconv_close(check);
    return converted && inLeft == 0;
}

}  // namespace

Result<void> NameableInDesktopEntry(std::string_view path)
{
    for (const char c : path) {
        // The cast matters where char is signed: the bytes of a UTF-8 letter such as "ł" would be
        // negative there, and so below 0x20.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return Failure(Error{.text = "The program's path has a control character; move the program to a plainly "
                                         "named folder."});
    }
    if (!IsUtf8(path))
        return Failure(Error{.text = "The program's path is not UTF-8 text; move the program to a plainly named "
                                     "folder."});
    return {};
}

std::string AutostartEntry(std::string_view program, std::optional<std::string_view> icon)
{
    // The quoting has to come before the value's escaping: /opt/a$b becomes "/opt/a\$b" and then
    // "/opt/a\\$b", while a backslash in the path ends up as four.
    std::string entry = "[Desktop Entry]\n"
                        "Type=Application\n"
                        "Version=1.0\n"
                        "Name=Vorlin Desktop\n"
                        "Comment=Pokazuje kod karty odczytany przez czytnik na porcie szeregowym\n"
                        "Comment[en]=Shows the code of each card a serial card reader reads\n"
                        "Exec=" + EscapeValue(QuoteArgument(program)) + "\n";
    if (icon)
        entry += "Icon=" + EscapeValue(*icon) + "\n";
    entry += "Terminal=false\n"
             "X-GNOME-Autostart-enabled=true\n";
    return entry;
}

std::map<std::string, std::string, std::less<>> DesktopEntryKeys(std::string_view text)
{
    std::map<std::string, std::string, std::less<>> keys;
    bool inGroup = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        // A last line without a newline uses up the rest of the text, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // Any other group header switches reading off again, so the keys of an action's group
            // do not mix with the entry's own.
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        const std::size_t equals = line.find('=');
        // Split at the first "=", so a value may hold more of them. It is trimmed before it is
        // unescaped, which keeps a space written as \s at either end. A key given twice keeps its
        // first value, as emplace does not overwrite.
        if (inGroup && equals != std::string_view::npos)
            keys.emplace(Trimmed(line.substr(0, equals)), UnescapeValue(Trimmed(line.substr(equals + 1))));
    }
    return keys;
}

std::optional<std::string> ExecProgram(std::string_view exec)
{
    exec = Trimmed(exec);
    std::string program;
    // A lone quote is too short for this branch and is refused below, among the characters that
    // need quoting.
    if (exec.size() >= 2 && exec.front() == '"') {
        std::size_t i = 1;
        for (; i < exec.size() && exec[i] != '"'; ++i) {
            if (exec[i] == '\\') {
                if (++i == exec.size())
                    return std::nullopt;
                // Only the four characters that QuoteArgument escapes may follow a backslash.
                if (exec[i] != '"' && exec[i] != '`' && exec[i] != '$' && exec[i] != '\\')
                    return std::nullopt;
            } else if (exec[i] == '%') {
                // Steps onto the second "%" of a pair, so that "%%" adds just one to the program.
                if (++i == exec.size() || exec[i] != '%')
                    return std::nullopt;  // a field code: more than the program alone
            }
            program += exec[i];
        }
        // The closing quote has to be the last character: in "/opt/a" -x it stands at index 7 of
        // 11 characters, so 8 is not 11 and the value is refused.
        if (i + 1 != exec.size())
            return std::nullopt;  // arguments after it, or no closing quote
        return program;
    }
    // Unquoted, as another tool may write a plain path: one word without what would need quoting.
    for (const char c : exec) {
        // "%" is in the set too, so an unquoted field code such as %U is refused, as it is inside
        // quotes.
        if (std::string_view(" \t\"'\\><~|&;$*?#()`%").find(c) != std::string_view::npos)
            return std::nullopt;
    }
    if (exec.empty())
        return std::nullopt;
    return std::string(exec);
}
