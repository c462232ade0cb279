#include "platform/linux/xscreensaver/xscreensaver_programs.h"

#include <optional>
#include <vector>

namespace {

struct Line {
    std::size_t begin = 0;  // offset of its first byte
    std::size_t end = 0;    // offset of its line break, or of the end of the text
};

std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        lines.push_back({begin, end});
        begin = end + 1;
    }
    return lines;
}

// A line ending in an odd number of backslashes goes on in the next one.
bool continues(std::string_view line) {
    std::size_t backslashes = 0;
    while (backslashes < line.size() && line[line.size() - 1 - backslashes] == '\\')
        ++backslashes;
    return backslashes % 2 == 1;
}

std::string_view trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The text after "programs:" when `line` starts that resource. "*programs:" counts too, and is
// the only form that counts when `starRequired` (XScreenSaver's app-defaults file).
std::optional<std::string_view> programsValue(std::string_view line, bool starRequired) {
    std::string_view rest = trim(line);
    if (rest.starts_with("*"))
        rest.remove_prefix(1);
    else if (starRequired)
        return std::nullopt;
    if (!rest.starts_with("programs"))
        return std::nullopt;
    rest = trim(rest.substr(8));
    if (!rest.starts_with(":"))
        return std::nullopt;
    const std::size_t colon = line.find(':');
    return line.substr(colon + 1);
}

struct Resource {
    std::size_t firstLine = 0;
    std::size_t lastLine = 0;
    std::string value;  // the continued lines joined, without their backslash-newlines
    // Where the pieces of `value` come from: offset in `value`, offset in the file; one piece
    // per line.
    std::vector<std::pair<std::size_t, std::size_t>> pieces;

    std::size_t fileOffset(std::size_t valueOffset) const {
        auto piece = pieces.begin();
        while (piece + 1 != pieces.end() && (piece + 1)->first <= valueOffset)
            ++piece;
        return piece->second + (valueOffset - piece->first);
    }
};

struct FoundResources {
    std::vector<Resource> resources;
    bool runsPastEnd = false;
};

FoundResources findPrograms(std::string_view text, const std::vector<Line>& lines,
                            bool starRequired) {
    FoundResources found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = text.substr(lines[i].begin, lines[i].end - lines[i].begin);
        const auto value = programsValue(line, starRequired);
        if (!value) {
            while (continues(line) && i + 1 < lines.size()) {
                ++i;
                line = text.substr(lines[i].begin, lines[i].end - lines[i].begin);
            }
            continue;
        }
        Resource resource{i, i, std::string(*value), {}};
        resource.pieces.emplace_back(0, lines[i].end - value->size());
        while (continues(line)) {
            resource.value.pop_back();
            if (i + 1 >= lines.size()) {
                found.runsPastEnd = true;
                break;
            }
            ++i;
            line = text.substr(lines[i].begin, lines[i].end - lines[i].begin);
            resource.pieces.emplace_back(resource.value.size(), lines[i].begin);
            resource.value += line;
        }
        resource.lastLine = i;
        found.resources.push_back(std::move(resource));
    }
    return found;
}

// The command of an entry of the list ("- GL: \"Name\" program -root"), without the blanks
// around it; empty when the entry has none.
std::string_view commandOf(std::string_view entry) {
    entry = trim(entry);
    if (entry.starts_with("-"))
        entry = trim(entry.substr(1));
    // A visual name ends in a colon before the command.
    const std::size_t space = entry.find_first_of(" \t\"");
    if (space != std::string_view::npos && space > 0 && entry[space - 1] == ':')
        entry = trim(entry.substr(space));
    else if (space == std::string_view::npos && entry.ends_with(":"))
        return {};
    if (entry.starts_with("\"")) {
        const std::size_t close = entry.find('"', 1);
        if (close == std::string_view::npos)
            return {};
        entry = trim(entry.substr(close + 1));
    }
    return entry;
}

bool runs(std::string_view command, std::string_view program) {
    std::string_view name = command.substr(0, command.find_first_of(" \t"));
    if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    return !name.empty() && name == program;
}

// The first command in the list that runs `program`, as a view into `value`; empty when none.
std::string_view firstCommandRunning(std::string_view value, std::string_view program) {
    std::size_t begin = 0;
    while (begin <= value.size()) {
        const std::size_t end = std::min(value.find("\\n", begin), value.size());
        const std::string_view command = commandOf(value.substr(begin, end - begin));
        if (runs(command, program))
            return command;
        begin = end + 2;
    }
    return {};
}

bool lists(std::string_view value, std::string_view program) {
    return !firstCommandRunning(value, program).empty();
}

// `lastLine` with what joins one more entry to it, then the entry as the list's new last line.
std::string appendEntry(std::string_view lastLine, bool listEmpty, std::string_view entry) {
    const std::string_view kept = trim(lastLine);
    std::string text(lastLine);
    bool endsWithSeparator = kept.ends_with("\\n");
    if (endsWithSeparator || listEmpty)
        text += "\\\n";
    else
        text += " \\n\\\n";
    text += "\t\t\t\t";
    text += entry;
    text += endsWithSeparator ? "\t\t\t    \\n" : "";
    return text;
}

ProgramsEdit unparsable(std::string reason) {
    return {ProgramsEdit::Outcome::Unparsable, {}, std::move(reason)};
}

// Why the programs resource of a user's file cannot be edited as text; empty when it can.
std::string faultOf(std::string_view userFile, const FoundResources& found) {
    if (userFile.find('\0') != std::string_view::npos)
        return "it holds a NUL byte, so it is not a text file";
    if (userFile.find('\r') != std::string_view::npos)
        return "it has Windows line ends (CR LF), which XScreenSaver does not write";
    if (found.runsPastEnd)
        return "its programs: list ends in a backslash at the end of the file";
    if (found.resources.size() > 1)
        return "it sets programs: twice, on lines " +
               std::to_string(found.resources[0].firstLine + 1) + " and " +
               std::to_string(found.resources[1].firstLine + 1);
    return {};
}

}  // namespace

ProgramsEntry findProgramsEntry(std::string_view userFile, std::string_view program) {
    const std::vector<Line> lines = splitLines(userFile);
    const FoundResources found = findPrograms(userFile, lines, false);
    if (std::string fault = faultOf(userFile, found); !fault.empty())
        return {ProgramsEntry::Outcome::Unparsable, 0, 0, {}, std::move(fault)};
    if (found.resources.empty())
        return {};
    const Resource& programs = found.resources[0];
    const std::string_view command = firstCommandRunning(programs.value, program);
    if (command.empty())
        return {};
    const std::size_t first = static_cast<std::size_t>(command.data() - programs.value.data());
    return {ProgramsEntry::Outcome::Listed,
            programs.fileOffset(first),
            programs.fileOffset(first + command.size() - 1) + 1,
            std::string(command),
            {}};
}

ProgramsEdit addToProgramsList(std::string_view userFile, std::string_view appDefaults,
                               std::string_view entry, std::string_view program) {
    const std::vector<Line> lines = splitLines(userFile);
    const FoundResources found = findPrograms(userFile, lines, false);
    if (std::string fault = faultOf(userFile, found); !fault.empty())
        return unparsable(std::move(fault));

    if (found.resources.size() == 1) {
        const Resource& programs = found.resources[0];
        if (lists(programs.value, program))
            return {ProgramsEdit::Outcome::AlreadyListed, {}, {}};
        const Line& last = lines[programs.lastLine];
        const std::string_view lastLine = userFile.substr(last.begin, last.end - last.begin);
        std::string text(userFile.substr(0, last.begin));
        if (programs.lastLine > programs.firstLine && trim(lastLine).empty() &&
            trim(programs.value).ends_with("\\n")) {
            // xscreensaver-settings ends the list with a separator and an empty line: the new
            // entry goes before that line, and no line changes.
            text += "\t\t\t\t" + std::string(entry) + "\t\t\t    \\n\\\n";
            text += userFile.substr(last.begin);
        } else {
            text += appendEntry(lastLine, trim(programs.value).empty(), entry);
            text += userFile.substr(last.end);
        }
        return {ProgramsEdit::Outcome::Added, std::move(text), {}};
    }

    // No list of the user's own: XScreenSaver's, with the entry after it.
    std::vector<std::string> block;
    bool listEmpty = true, listed = false;
    const std::vector<Line> defaultLines = splitLines(appDefaults);
    const FoundResources defaults = findPrograms(appDefaults, defaultLines, true);
    if (defaults.resources.size() == 1 && !defaults.runsPastEnd) {
        const Resource& shipped = defaults.resources[0];
        for (std::size_t i = shipped.firstLine; i <= shipped.lastLine; ++i)
            block.emplace_back(appDefaults.substr(defaultLines[i].begin,
                                                  defaultLines[i].end - defaultLines[i].begin));
        block.front().erase(0, block.front().find('*') + 1);
        listEmpty = trim(shipped.value).empty();
        listed = lists(shipped.value, program);
    } else {
        block.emplace_back("programs:");
    }
    if (!listed)
        block.back() = appendEntry(block.back(), listEmpty, entry);

    std::string text(userFile);
    if (!text.empty() && !text.ends_with('\n'))
        text += '\n';
    if (!text.empty())
        text += '\n';
    for (const std::string& line : block)
        text += line + '\n';
    return {ProgramsEdit::Outcome::Added, std::move(text), {}};
}
