#pragma once

#include <string>

// What the environment says of where a user's settings go, by the XDG Base Directory rules:
// XDG_CONFIG_HOME and HOME as they are set, each empty when unset. Both are empty on Windows, which
// has no such rule: the program there keeps its settings beside itself wherever it lies.
struct ConfigHomeVariables {
    std::string configHome;
    std::string home;
};

ConfigHomeVariables ConfigHomeVariablesOfEnvironment();
