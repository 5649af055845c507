#include "desk/ShownCode.h"

#include "link/PrintedCardNumber.h"

#include <chrono>
#include <cstdio>
#include <optional>

namespace {

// The printed numbers of a code read; nothing before the first, when the field holds a placeholder.
std::optional<PrintedCardNumber> PrintedNumber(const DeskView& view)
{
    if (view.codeReads == 0)
        return std::nullopt;
    const auto code = ParseCardCode(view.cardCode);
    if (!code)
        return std::nullopt;
    return PrintedNumberOf(*code);
}

}  // namespace

std::string WholeCode(const DeskView& view)
{
    std::string code = view.cardCode;
    while (!code.empty() && code.back() == ' ')
        code.pop_back();
    return code;
}

std::string CodeToolTip(const DeskView& view)
{
    const std::optional<PrintedCardNumber> number = PrintedNumber(view);
    if (!number)
        return {};
    return "Dziesiętnie: " + number->decimal + "\n26 bitów: " + number->facilityCard;
}

std::vector<CopyChoice> CopyChoices(const DeskView& view)
{
    const std::optional<PrintedCardNumber> number = PrintedNumber(view);
    if (!number)
        return {};
    return {{.caption = "Kopiuj jako dziesiętny (" + number->decimal + ")", .text = number->decimal},
            {.caption = "Kopiuj jako 26 bitów (" + number->facilityCard + ")", .text = number->facilityCard}};
}

std::string StatusToolTip(const DeskView& view)
{
    std::string tip = view.statusReason;
    if (!view.lastReadTime.empty()) {
        if (!tip.empty())
            tip += '\n';
        tip += "Ostatni kod: " + view.lastReadTime;
    }
    return tip;
}

std::string TimeOfDayText(const std::tm& time)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.tm_hour, time.tm_min, time.tm_sec);
    return text;
}

std::string LocalTimeOfDay()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &now) != 0)
        return {};
#else
    if (localtime_r(&now, &local) == nullptr)
        return {};
#endif
    return TimeOfDayText(local);
}
