#pragma once

// What the user has turned on in the "Opcje" menu. Each is off until turned on, and remembered as a
// key of the settings file's [CONFIG] section, beside COMPORT; an older program that reads only
// COMPORT reads the file as before.

#include "desk/TypedCode.h"
#include "platform/FilePath.h"
#include "platform/Result.h"

#include <optional>

struct DeskOptions {
    bool connectAtStart = false;          // AUTOCONNECT=1: "Łącz przy starcie"
    bool alwaysOnTop = false;             // ONTOP=1: "Zawsze na wierzchu"
    std::optional<CodeForm> typeCode = std::nullopt;  // TYPECODE=hex|dec|w26: "Wpisuj kod w aktywnym oknie"
    bool typeEnter = false;               // TYPEENTER=1: Enter after each code typed
    bool logReads = false;                // LOGREADS=1: "Zapisuj odczyty"

    bool operator==(const DeskOptions&) const = default;
};

// The options `file` holds. A key that is missing, or whose value means nothing, leaves its option
// off; a file that is there but cannot be read answers its error ("Unable to read <path>").
Result<DeskOptions> LoadOptions(const FilePath& file);

// Writes to `file` the keys of the options that differ between `before` and `after`, and no other:
// the file keeps every byte it does not need to change. When a key cannot be written, the error
// says "Unable to write to <path>" and why; keys written before it stay written.
Result<void> SaveOptions(const FilePath& file, const DeskOptions& before, const DeskOptions& after);
