#include "win32/ElidedText.h"

#include <cstddef>

namespace {

constexpr wchar_t Ellipsis[] = L"\u2026";

int WidthOf(HDC context, const std::wstring& text)
{
    SIZE size{};
    ::GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// `kept` characters of `text`, the first (kept + 1) / 2 and the last kept / 2, around the ellipsis;
// a cut that would split a surrogate pair leaves the whole pair out.
std::wstring Shortened(const std::wstring& text, std::size_t kept)
{
    std::size_t head = (kept + 1) / 2;
    std::size_t tail = text.size() - kept / 2;
    if (head > 0 && head < text.size() && IsLowSurrogate(text[head]))
        --head;
    if (tail < text.size() && IsLowSurrogate(text[tail]))
        ++tail;
    return text.substr(0, head) + Ellipsis + text.substr(tail);
}

}  // namespace

std::wstring ElideInTheMiddle(HDC context, const std::wstring& text, int width)
{
    if (WidthOf(context, text) <= width)
        return text;
    // The most characters whose shortened text fits: a shortened text is no narrower for each
    // character more that it keeps.
    std::size_t fitting = 0;
    std::size_t tooMany = text.size();
    while (tooMany - fitting > 1) {
        const std::size_t kept = fitting + (tooMany - fitting) / 2;
        if (WidthOf(context, Shortened(text, kept)) <= width)
            fitting = kept;
        else
            tooMany = kept;
    }
    return Shortened(text, fitting);
}
