#pragma once

// The "programs:" resource of an XScreenSaver preferences file (~/.xscreensaver) as text: finding
// the entry of one saver, and adding one. Every other byte of the file stays as it was.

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

struct ProgramsEntry {
    enum class Outcome { NotListed, Listed, Unparsable };
    Outcome outcome = Outcome::NotListed;
    // Listed: the bytes of the file that hold the entry's command, from its program to its last
    // argument (a line break inside it included), and that command with its lines joined.
    std::size_t begin = 0, end = 0;
    std::string command;
    std::string reason;  // Unparsable: why, one line
};

// The first entry of the programs resource of `userFile` that runs `program`, enabled or not.
ProgramsEntry findProgramsEntry(std::string_view userFile, std::string_view program = "glowmites");
