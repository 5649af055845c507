#include "win32/ErrorBox.h"

#include "desk/ErrorBoxContent.h"
#include "platform/Win32Text.h"

#include <exception>
#include <string>

namespace {

MessageBoxFunction showBox = ::MessageBoxW;

}  // namespace

void ShowErrorBox(HWND owner, const Error& error)
{
    const ErrorBoxContent content = ErrorBoxContentOf(error);
    std::wstring text = Widen(content.message);
    // The box has no place of its own for the detail: it is a paragraph under the message.
    if (!content.detail.empty())
        text += L"\n\n" + Widen(content.detail);
    showBox(owner, text.c_str(), Widen(content.title).c_str(), MB_OK | MB_ICONERROR);
}

void ShowCurrentError(HWND owner)
{
    ShowErrorBox(owner, CaughtError(std::current_exception()));
}

MessageBoxFunction ReplaceMessageBox(MessageBoxFunction replacement) noexcept
{
    const MessageBoxFunction replaced = showBox;
    showBox = replacement;
    return replaced;
}
