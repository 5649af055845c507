#include "platform/PathText.h"

// Linux paths are bytes, shown as they are.
std::string PathText(const std::filesystem::path& path) { return path.native(); }

FilePath PathOfText(std::string_view text) { return FilePath(std::string(text)); }
