#include "win32/ErrorBox.h"

#include "platform/DetailedError.h"
#include "platform/Win32Text.h"
#include "win32/WindowIds.h"

#include <stdexcept>

namespace {

MessageBoxFunction showBox = ::MessageBoxW;

std::string ErrorMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

std::string ErrorDetail(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DetailedError& e) {
        return e.Detail();
    } catch (...) {
        return {};
    }
}

}  // namespace

std::wstring ErrorBoxText(const std::wstring& message)
{
    if (!message.empty() && message.back() > L'.')
        return message + L'.';
    return message;
}

void ShowErrorBox(HWND owner, const std::string& message, const std::string& detail)
{
    std::wstring text = ErrorBoxText(Widen(message));
    // Shown as it is, a paragraph of its own: the full stop rule belongs to the message alone.
    if (!detail.empty())
        text += L"\n\n" + Widen(detail);
    showBox(owner, text.c_str(), MainWindowTitle, MB_OK | MB_ICONERROR);
}

void ShowCurrentError(HWND owner)
{
    const std::exception_ptr error = std::current_exception();
    ShowErrorBox(owner, ErrorMessage(error), ErrorDetail(error));
}

MessageBoxFunction ReplaceMessageBox(MessageBoxFunction replacement) noexcept
{
    const MessageBoxFunction replaced = showBox;
    showBox = replacement;
    return replaced;
}
