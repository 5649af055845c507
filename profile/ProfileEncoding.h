#pragma once

// How a profile file's bytes hold its text. Most files are 8-bit text (ASCII, UTF-8 or a code
// page) and are used byte for byte. Windows writes "Unicode" profile files as UTF-16LE with a
// byte-order mark: their text is read as UTF-8 and saved back as UTF-16LE, so that a save keeps
// every other byte of such a file too. Where the system has an ANSI code page (Windows), 8-bit
// text that is not UTF-8 is read in that code page, as Windows' profile functions read it, and
// saved back in it.

#include "platform/Result.h"

#include <string>
#include <string_view>

namespace profile {

enum class Encoding { EightBit, Utf16Le, AnsiCodePage };

struct DecodedText {
    Encoding encoding = Encoding::EightBit;
    // UTF-8 for a UTF-16 file, without its byte-order mark. A lone surrogate in the file becomes
    // a three-byte sequence of its own, so that encoding the text again gives the same bytes.
    // UTF-8 for a file in the ANSI code page too.
    std::string text;
};

// The text of a file's bytes, or why they are not a text settings file.
Result<DecodedText> Decode(std::string_view bytes);

// The file's bytes for `text`; refused when the text is not UTF-8 and so has no UTF-16 form, or
// has a character that the ANSI code page cannot hold.
Result<std::string> Encode(Encoding encoding, std::string_view text);

}  // namespace profile
