/*
 * Reads the two environment variables that can place a user's settings, with unset ones left
 * empty.
 */
#include "platform/ConfigHomeVariables.h"

#include <cstdlib>

namespace {

std::string Variable(const char* name)
{
    const char* const value = std::getenv(name);
    // A std::string must not be built from null, so unset and empty variables look alike to the
    // caller.
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

ConfigHomeVariables ConfigHomeVariablesOfEnvironment()
{
    return {.configHome = Variable("XDG_CONFIG_HOME"), .home = Variable("HOME")};
}
