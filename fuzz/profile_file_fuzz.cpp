// Feeds arbitrary bytes to the profile reader and writer. The input is the file's content,
// optionally followed by "\0section\0key\0value" so that the names and the value are fuzzed too;
// without three NULs the program's own CONFIG/COMPORT setting is used. Content that starts with the
// UTF-16LE byte-order mark is also checked as a UTF-16 file: turned into text and back, and saved.

#include "profile/ProfileEncoding.h"
#include "profile/ProfileText.h"
#include "tests/support/IniChange.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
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
    const Result<std::string> saved =
        profile::WithValue(content, request.section, request.key, request.value);
    if (!saved) {
        Check(breaks, "only text that breaks a line is refused");
        return;
    }
    Check(!breaks, "text that breaks a line is refused");
    const std::string& after = *saved;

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
    if (const std::string changed = WhatElseChanged(content, after); !changed.empty())
        Fail(changed.c_str());
    const Result<std::string> again = profile::WithValue(after, request.section, request.key, request.value);
    Check(again && *again == after, "saving the same value again changes nothing");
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
    const Result<profile::DecodedText> decoded = profile::Decode(bytes);
    if (!decoded) {
        return;  // not UTF-16 text: odd in length, or with a NUL character
    }
    Check(decoded->encoding == profile::Encoding::Utf16Le, "a UTF-16LE byte-order mark is UTF-16");
    const Result<std::string> again = profile::Encode(decoded->encoding, decoded->text);
    Check(again && *again == bytes, "a UTF-16 file's text encodes to the same bytes");
    CheckText(decoded->text, request);

    const Result<std::string> after =
        profile::WithValue(decoded->text, request.section, request.key, request.value);
    if (!after) {
        return;
    }
    const Result<std::string> saved = profile::Encode(decoded->encoding, *after);
    if (IsAscii(request.section) && IsAscii(request.key) && IsAscii(request.value)) {
        Check(saved.Ok(), "ASCII text always goes into a UTF-16 file");
    }
    if (saved) {
        const Result<profile::DecodedText> reread = profile::Decode(*saved);
        Check(reread && reread->text == *after, "a saved UTF-16 file reads as saved");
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
