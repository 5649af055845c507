#include "platform/ConfigHomeVariables.h"

// Not read from the environment: the Windows program is portable, and a HOME or XDG_CONFIG_HOME
// that a Windows user happens to have set (for Git or another Unix tool) must not move its settings
// away from it.
ConfigHomeVariables ConfigHomeVariablesOfEnvironment() { return {}; }
