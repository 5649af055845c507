// Writes the path of this executable, as ExecutablePath() finds it, in UTF-8 to the file named by
// its argument: a test copies it into a folder named outside the ANSI code page and runs it there.

#include "platform/ExecutablePath.h"
#include "platform/Win32Text.h"

#include <filesystem>
#include <fstream>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    std::ofstream out(std::filesystem::path(argv[1]), std::ios::binary);
    out << Narrow(ExecutablePath()) << '\n' << Narrow(ReplaceExtension(ExecutablePath(), ".ini"));
    return out.good() ? 0 : 1;
}
