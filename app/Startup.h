#pragma once

// Brings the program up, runs it until the main window closes, and returns the exit code (always 0).
int RunVorlinDesktop(int& argc, char** argv);
