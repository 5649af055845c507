#pragma once

// A file's path as the system's own calls take it. On Linux that is std::filesystem::path. On
// Windows it is the path's UTF-16 text, as the W functions take it: std::filesystem::path there
// converts to and from narrow text through the C++ library's locale machinery, which a statically
// linked program then carries whole, and which would more than double the size of the Windows
// program. The Windows code splits and joins these paths itself (FileNameWin32.h).

#ifdef _WIN32
#include <string>
using FilePath = std::wstring;
#else
#include <filesystem>
using FilePath = std::filesystem::path;
#endif
