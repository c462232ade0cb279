#include "platform/linux/xscreensaver/xscreensaver_entry.h"

#include <vector>

#include "platform/linux/command_line/command_line.h"
#include "platform/linux/command_line/setting_options.h"
#include "platform/linux/xscreensaver/xscreensaver_programs.h"
#include "platform/linux/xscreensaver/xscreensaver_xml.h"
#include "saver/resource.h"

namespace {

// Splits at blanks and tabs only; quotes have no special meaning, so a quoted argument with a
// blank in it becomes two words. The results are views into `text`.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> found;
    for (std::size_t at = text.find_first_not_of(" \t"); at != std::string_view::npos;) {
        // The last word has no blank after it, so npos is cut down to the text's size. For
        // "glowmites  -root" the first word is 0 to 9 and the next search finds 11.
        const std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
        found.push_back(text.substr(at, end - at));
        at = text.find_first_not_of(" \t", end);
    }
    return found;
}

// The settings the arguments of an entry's command give, or why they cannot be read.
struct ReadCommand {
    ParsedCommandLine parsed;
    std::vector<std::string_view> words;  // the program, then its arguments
};

ReadCommand readCommand(std::string_view command) {
    ReadCommand read;
    read.words = words(command);
    // Needs at least one word, or begin() + 1 would pass the end. A Listed entry guarantees it,
    // since its command was matched by a program name that is not empty.
    const std::vector<std::string_view> args(read.words.begin() + 1, read.words.end());
    read.parsed = parseCommandLine(args);
    return read;
}

std::string unreadable(const ParsedCommandLine& parsed) {
    return "its entry for Glowmites cannot be read: " + parsed.error;
}

// Whether `word` is one of the options that set a stored value, and so takes a value after it.
bool isSettingOption(std::string_view word, bool* takesValue) {
    const std::optional<std::string_view> name = optionName(word);
    if (!name)
        return false;
    *takesValue = findSettingOption(std::string(*name)) != nullptr;
    // These two are setting options as well but stand alone, so `*takesValue` stays false and the
    // caller drops just the one word.
    return *takesValue || name == "baits" || name == "no-baits";
}

// What the command of Glowmites' entry in the list says, or why it cannot be used. Its words
// point into `entry`, which must outlive it.
struct ReadEntry {
    enum class Outcome { NotListed, Unusable, Listed } outcome = Outcome::NotListed;
    ReadCommand read;
    std::string reason;  // when unusable
};

// Takes the entry by reference and keeps views into its command, so callers hold the entry in a
// local of their own for as long as they use the result.
ReadEntry readEntry(const ProgramsEntry& entry) {
    switch (entry.outcome) {
        case ProgramsEntry::Outcome::NotListed:
            return {};
        case ProgramsEntry::Outcome::Unparsable:
            return {ReadEntry::Outcome::Unusable, {}, entry.reason};
        case ProgramsEntry::Outcome::Listed:
            break;
    }
    ReadCommand read = readCommand(entry.command);
    if (!read.parsed.invocation)
        return {ReadEntry::Outcome::Unusable, {}, unreadable(read.parsed)};
    return {ReadEntry::Outcome::Listed, std::move(read), {}};
}

// What `Result` says of an entry that is not listed or that cannot be used.
template <typename Result>
Result unlisted(const ReadEntry& found) {
    if (found.outcome == ReadEntry::Outcome::Unusable)
        return {Result::Outcome::Unusable, {}, found.reason};
    return {};
}

}  // namespace

EntrySettings entrySettings(std::string_view userFile) {
    const ProgramsEntry entry = findProgramsEntry(userFile);
    const ReadEntry found = readEntry(entry);
    if (found.outcome != ReadEntry::Outcome::Listed)
        return unlisted<EntrySettings>(found);
    return {EntrySettings::Outcome::Listed, found.read.parsed.invocation->settings, {}};
}

EntryEdit withEntrySettings(std::string_view userFile, const DialogTemplate& dialog,
                            const StoredValues& stored) {
    const ProgramsEntry entry = findProgramsEntry(userFile);
    const ReadEntry found = readEntry(entry);
    if (found.outcome != ReadEntry::Outcome::Listed)
        return unlisted<EntryEdit>(found);
    const ReadCommand& read = found.read;

    std::string command(read.words.front());
    for (std::size_t i = 1; i < read.words.size(); ++i) {
        bool takesValue = false;
        if (isSettingOption(read.words[i], &takesValue)) {
            i += takesValue ? 1 : 0;
            continue;
        }
        command += ' ';
        command += read.words[i];
    }
    command += panelOptions(dialog, stored);
    if (command == entry.command)
        return {EntryEdit::Outcome::Unchanged, {}, {}};
    std::string text(userFile.substr(0, entry.begin));
    text += command;
    text += userFile.substr(entry.end);
    return {EntryEdit::Outcome::Changed, std::move(text), {}};
}

const DialogTemplate& settingsDialogTemplate() {
    for (const DialogTemplate& dialog : saverResources().dialogs)
        if (dialog.id == IDD_CONFIGURE)
            return dialog;
    // Static, because the function returns a reference that must outlive the call.
    static const DialogTemplate none;
    return none;
}
