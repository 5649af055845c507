#pragma once

// What the windows offer of the code shown beyond the field itself: the code to copy whole, the
// numbers printed on the card, and the time of the last read. Both windows word them alike.

#include "desk/Desk.h"
#include "desk/ReadLog.h"

#include <string>
#include <vector>

// The code as a card sent it, without the field's trailing blank: what Ctrl+C copies with nothing
// selected, and what a double-click selects.
std::string WholeCode(const DeskView& view);

// The code field's tooltip: the numbers printed on the card ("Dziesiętnie: 2705096482", a line
// break, "26 bitów: 060,32546"); empty until a code has been read.
std::string CodeToolTip(const DeskView& view);

// An item of the code field's context menu beyond the standard ones: its text, and what it copies.
struct CopyChoice {
    std::string caption;
    std::string text;
};

// The printed numbers to copy ("Kopiuj jako dziesiętny (2705096482)", …); none until a code has been
// read.
std::vector<CopyChoice> CopyChoices(const DeskView& view);

// The right status panel's tooltip: why, when there is something to add, when the last code was
// read ("Ostatni kod: 14:03:27"), that codes are typed into the active window and in what form, and
// why the last code could not be typed or written to the log.
std::string StatusToolTip(const DeskView& view);

// The form a code is typed in, as the tooltip names it: "szesnastkowo", "dziesiętnie", "26 bitów".
const char* CodeFormWords(CodeForm form);

// "14:03:27".
std::string TimeOfDayText(const LocalMoment& time);
