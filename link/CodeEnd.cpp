/*
 * Reads a terminator name by trimming spaces and tabs at both ends, raising it to upper case and
 * looking it up in a small table.
 */
#include "link/CodeEnd.h"

#include <algorithm>
#include <cctype>
#include <string>

std::optional<CodeEnd> CodeEndNamed(std::string_view name)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!name.empty() && blank(name.front()))
        name.remove_prefix(1);
    while (!name.empty() && blank(name.back()))
        name.remove_suffix(1);
    std::string upper;
    for (const char c : name)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Tested before the table, so a blank value gives Unknown, not the nullopt of an unlisted
    // name.
    if (upper.empty())
        return CodeEnd::Unknown;
    const std::pair<std::string_view, CodeEnd> names[] = {
        {"NONE", CodeEnd::None}, {"CR", CodeEnd::CR}, {"LF", CodeEnd::LF}, {"CRLF", CodeEnd::CRLF}};
    const auto found = std::ranges::find(names, std::string_view(upper), &std::pair<std::string_view, CodeEnd>::first);
    if (found == std::end(names))
        return std::nullopt;
    return found->second;
}
