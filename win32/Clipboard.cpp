#include "win32/Clipboard.h"

#include <cstring>

bool PutOnClipboard(HWND owner, std::wstring_view text)
{
    // The clipboard takes a movable block of its own, with the terminating null.
    const std::size_t size = (text.size() + 1) * sizeof(wchar_t);
    const HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (block == nullptr)
        return false;
    auto* copy = static_cast<wchar_t*>(::GlobalLock(block));
    if (copy == nullptr) {
        ::GlobalFree(block);
        return false;
    }
    std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
    copy[text.size()] = L'\0';
    ::GlobalUnlock(block);
    // Another program may hold the clipboard for a moment; the copy then fails, as the field's own
    // copy does.
    if (!::OpenClipboard(owner)) {
        ::GlobalFree(block);
        return false;
    }
    ::EmptyClipboard();
    // Once set, the block is the system's.
    const bool put = ::SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    if (!put)
        ::GlobalFree(block);
    ::CloseClipboard();
    return put;
}
