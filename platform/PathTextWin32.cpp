#include "platform/PathText.h"

#include "platform/Win32Text.h"

std::string PathText(const std::filesystem::path& path) { return Narrow(path.native()); }
