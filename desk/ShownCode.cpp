/*
 * Builds the texts that the windows show or copy for a DeskView, afresh on each call and with
 * nothing stored. The code's tooltip and the copy menu both take their numbers from PrintedNumber,
 * so they agree, and both stay empty when it gives none.
 */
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
    // The numbers are worked out from the text on show, so a text that does not parse as a code
    // has none.
    const auto code = ParseCardCode(view.cardCode);
    if (!code)
        return std::nullopt;
    return PrintedNumberOf(*code);
}

}  // namespace

std::string WholeCode(const DeskView& view)
{
    // A copy is trimmed, and only at its end: "04 A1 3C 7F 22 " loses the last blank and keeps
    // those between the bytes.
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
    std::string tip;
    // Puts the break before each line but the first, so the tip neither starts nor ends with one.
    // An empty text adds nothing, which is why statusReason is passed untested; the labelled lines
    // need their own tests.
    const auto line = [&tip](const std::string& text) {
        if (text.empty())
            return;
        if (!tip.empty())
            tip += '\n';
        tip += text;
    };
    line(view.statusReason);
    if (!view.lastReadTime.empty())
        line("Ostatni kod: " + view.lastReadTime);
    // Shown only when a form is chosen and nothing prevents typing. Decimal with typeEnter ends in
    // "dziesiętnie, z Enter".
    if (const std::optional<CodeForm> form = view.options.typeCode; form && view.whyCannotType.empty())
        line(std::string("Kod jest wpisywany w aktywnym oknie: ") + CodeFormWords(*form)
             + (view.options.typeEnter ? ", z Enter" : ""));
    if (!view.typingNote.empty())
        line("Nie udało się wpisać kodu: " + view.typingNote);
    if (!view.logNote.empty())
        line("Nie udało się zapisać odczytu: " + view.logNote);
    return tip;
}

const char* CodeFormWords(CodeForm form)
{
    // Without a default, a compiler can warn when a new form has no words here.
    switch (form) {
    case CodeForm::Hex:
        return "szesnastkowo";
    case CodeForm::Decimal:
        return "dziesiętnie";
    case CodeForm::Facility26:
        return "26 bitów";
    }
    return "";
}

std::string TimeOfDayText(const LocalMoment& time)
{
    char text[16];
    // ReadLogLine writes this text too, so a change here also changes the log's first column.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
    return text;
}
