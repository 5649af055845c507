#pragma once

// The numbers of the program's resources (Resources.rc). Plain macros: the resource compiler reads
// this file too, and understands nothing else.

// The program's icon. Explorer shows the icon group with the lowest number, so it is 1.
#define ProgramIconId 1
