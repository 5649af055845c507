/*
 * Hands the command line on and returns the resulting exit code unchanged.
 */
#include "qt/Startup.h"

int main(int argc, char* argv[])
{
    return RunVorlinDesktop(argc, argv);
}
