// Writes the path of this executable, as ExecutablePath() finds it, and the settings file's beside
// it, as SettingsFilePath() gives it, in UTF-8 to the file named by its argument: a test copies it
// under other names into other folders (one named outside the ANSI code page) and runs it there.

#include "desk/Settings.h"
#include "platform/ExecutablePath.h"
#include "platform/Win32Text.h"

#include <filesystem>
#include <fstream>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    std::ofstream out(std::filesystem::path(argv[1]), std::ios::binary);
    const Result<FilePath> executable = ExecutablePath();
    if (!executable)
        return 1;
    out << Narrow(*executable) << '\n' << Narrow(SettingsFilePath());
    return out.good() ? 0 : 1;
}
