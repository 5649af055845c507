#include "desk/ErrorBoxContent.h"

#include "desk/WindowTexts.h"
#include "platform/DetailedError.h"

#include <stdexcept>

ErrorBoxContent ErrorBoxContentOf(const Error& error)
{
    return {
        .title = window_text::ProgramName, .message = ErrorBoxMessage(error.text), .detail = error.detail};
}

std::string ErrorBoxMessage(std::string_view text)
{
    // Compared as a byte: the last byte of a letter outside ASCII in UTF-8 is above 0x7F, and so is
    // the letter itself.
    std::string message(text);
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

Error CaughtError(std::exception_ptr caught)
{
    try {
        std::rethrow_exception(caught);
    } catch (const DetailedError& e) {
        return {.text = e.what(), .detail = e.Detail(), .systemCode = 0};
    } catch (const std::exception& e) {
        return {.text = e.what(), .detail = {}, .systemCode = 0};
    } catch (...) {
        return {.text = "Unknown error", .detail = {}, .systemCode = 0};
    }
}
