#pragma once

#include <QStringList>
#include <optional>

// Reads the command line (Qt's own options already taken out). Answers --help and --version on
// standard output, and an unknown option or a stray argument with the usage on standard error.
// Returns the exit status when the program should end there, nothing when it should start.
std::optional<int> HandleCommandLine(const QStringList& arguments);
