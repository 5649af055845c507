#pragma once

#include <QStringList>
#include <optional>

// Reads the command line, program name first, as main() gets it: before any QApplication exists,
// so that --help and --version answer where there is no display. Qt's own options (-style,
// -platform, …) pass through for QApplication to take. Answers --help and --version on standard
// output, and an unknown option or a stray argument with the usage on standard error. Returns the
// exit status when the program should end there (0, 1 when the answer could not be written, 2 for a
// mistake), nothing when it should start.
std::optional<int> HandleCommandLine(const QStringList& arguments);

// The arguments of main() as the command line above reads them.
QStringList ArgumentsOf(int argc, char** argv);
