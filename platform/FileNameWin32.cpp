/*
 * Finds where a path's file name starts, trying separators first and a drive's colon only when
 * there are none.
 */
#include "platform/FileNameWin32.h"

std::size_t FileNameStart(std::wstring_view path)
{
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator != std::wstring_view::npos)
        return separator + 1;
    if (path.size() >= 2 && path[1] == L':')
        return 2;
    return 0;
}
