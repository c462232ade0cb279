#pragma once

// Adding one saver to the "programs:" resource of an XScreenSaver preferences file
// (~/.xscreensaver) as text: every other byte of the file stays as it was.

#include <string>
#include <string_view>

inline constexpr std::string_view glowmitesProgramsEntry = "GL: \"Glowmites\" glowmites -root";

struct ProgramsEdit {
    enum class Outcome { Added, AlreadyListed, Unparsable };
    Outcome outcome = Outcome::Unparsable;
    std::string text;    // Added: the whole new file
    std::string reason;  // Unparsable: why, one line
};

// Appends `entry` (which runs the program `program`) to the programs resource of `userFile`.
// When the file has no such resource, one is added holding the "*programs:" list of
// `appDefaults` (XScreenSaver's own app-defaults file; empty when there is none) and `entry`,
// so that no saver XScreenSaver ships is dropped. A list that already runs `program`, enabled or
// not, is left alone.
ProgramsEdit addToProgramsList(std::string_view userFile, std::string_view appDefaults,
                               std::string_view entry = glowmitesProgramsEntry,
                               std::string_view program = "glowmites");
