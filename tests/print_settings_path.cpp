// Prints the path of the settings file that SettingsFilePath() gives this executable: a test copies
// it under other names into other folders and runs it there.

#include "desk/Settings.h"

#include <cstdio>

int main()
{
    const bool printed = std::printf("%s\n", SettingsFilePath().c_str()) > 0;
    return printed && std::fflush(stdout) == 0 ? 0 : 1;
}
