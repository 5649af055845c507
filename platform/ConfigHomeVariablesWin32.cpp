#include "platform/ConfigHomeVariables.h"

// Not read from the environment: Wine hands a program the Linux session's HOME and XDG_CONFIG_HOME,
// which must not move the Windows program's settings away from it.
ConfigHomeVariables ConfigHomeVariablesOfEnvironment() { return {}; }
