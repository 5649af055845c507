#pragma once

// Whether something is at a path, and making the folder a file goes in.

#include "platform/FilePath.h"
#include "platform/Result.h"

// Whether anything is at `path`: a file, a folder, or a link (even one that leads nowhere).
bool SomethingAt(const FilePath& path);

// Makes the folder that `file` goes in, and the missing folders above it, each open to its owner
// alone (as the XDG Base Directory rules ask of a user's settings folders). Nothing is done when the
// folder is there. When one cannot be made, the error says "Unable to make the folder <path>", and
// its detail why, in the system's words.
Result<void> MakeFolderOf(const FilePath& file);
