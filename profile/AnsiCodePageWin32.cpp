#include "profile/AnsiCodePage.h"

#include "platform/Win32Text.h"

#include <windows.h>

#include <climits>
#include <utility>

namespace profile {

namespace {

// The code page's bytes for UTF-16 text; nothing when a character has no place there.
std::optional<std::string> ToCodePage(std::wstring_view wide)
{
    if (wide.size() > INT_MAX)
        return std::nullopt;
    if (wide.empty())
        return std::string();
    const int size = static_cast<int>(wide.size());
    BOOL replaced = FALSE;
    const int length = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0,
                                             nullptr, &replaced);
    if (length <= 0 || replaced)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, bytes.data(), length, nullptr,
                              &replaced)
            != length
        || replaced)
        return std::nullopt;
    return bytes;
}

// UTF-16 for bytes in a code page; nothing when they are not text of it.
std::optional<std::wstring> FromCodePage(UINT codePage, std::string_view bytes)
{
    if (bytes.size() > INT_MAX)
        return std::nullopt;
    if (bytes.empty())
        return std::wstring();
    const int size = static_cast<int>(bytes.size());
    const int length = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length)
        != length)
        return std::nullopt;
    return wide;
}

}  // namespace

std::optional<std::string> FromAnsiCodePage(std::string_view bytes)
{
    const std::optional<std::wstring> wide = FromCodePage(CP_ACP, bytes);
    // A save writes the whole text back in the code page: only bytes that come back as they were
    // keep every other line of the file as it is.
    if (!wide || ToCodePage(*wide) != bytes)
        return std::nullopt;
    return Narrow(*wide);
}

Result<std::string> ToAnsiCodePage(std::string_view text)
{
    const std::optional<std::wstring> wide = FromCodePage(CP_UTF8, text);
    std::optional<std::string> bytes = wide ? ToCodePage(*wide) : std::nullopt;
    if (!bytes)
        return Failure(
            Error{.text = "The text to save has a character that the file's code page cannot hold."});
    return std::move(*bytes);
}

}  // namespace profile
