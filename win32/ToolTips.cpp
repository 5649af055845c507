/*
 * Fills the records that describe a tool to a tooltip, known either by a control's handle or by a
 * panel's number.
 */
#include "win32/ToolTips.h"

namespace {

TTTOOLINFOW Tool(UINT flags, HWND owner, UINT_PTR id, const wchar_t* text)
{
    TTTOOLINFOW tool{};
    // The size that every version of the common controls takes.
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = flags;
    tool.hwnd = owner;
    tool.uId = id;
    tool.lpszText = const_cast<wchar_t*>(text);
    return tool;
}

}  // namespace

TTTOOLINFOW WholeControlTool(HWND owner, HWND control, const wchar_t* text)
{
    return Tool(TTF_IDISHWND | TTF_SUBCLASS, owner, reinterpret_cast<UINT_PTR>(control), text);
}

TTTOOLINFOW StatusPanelTool(HWND statusBar, int panel, const wchar_t* text)
{
    // Without TTF_IDISHWND the id is a mere number, so the tool needs a rectangle, which does not
    // follow later resizing.
    TTTOOLINFOW tool = Tool(TTF_SUBCLASS, statusBar, static_cast<UINT_PTR>(panel), text);
    ::SendMessageW(statusBar, SB_GETRECT, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(&tool.rect));
    return tool;
}
