/*
 * Converts paths between UTF-16 and UTF-8 through Narrow and Widen.
 */
#include "platform/PathText.h"

#include "platform/Win32Text.h"

std::string PathText(const FilePath& path) { return Narrow(path); }

FilePath PathOfText(std::string_view text) { return Widen(text); }
