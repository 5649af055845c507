#pragma once

// Brings the program up, runs it until the main window closes, and returns the exit code: 0, 1 when
// the answer to --help or --version could not be written, or 2 for a command line it does not
// understand.
int RunVorlinDesktop(int& argc, char** argv);

class MainWindow;

// What the stop signals (see StopSignalWatcher) do while the program runs: end it as Plik → Koniec
// does, also from inside the settings dialog or an error box.
void EndOnStopSignal(MainWindow& mainWindow);
