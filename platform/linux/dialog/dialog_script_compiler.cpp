// Build step: turns the saver's resource script into the C++ tables of saverResources().
// Usage: glowmites-rc-table OUTPUT.cpp SCRIPT.rc [INCLUDE_DIR...]

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/linux/dialog/dialog_script.h"

namespace {

// Writes the text as a C++ string literal in plain ASCII, whatever the encoding of its bytes.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7F) {
            char escape[8];
            // Three octal digits every time, because an octal escape takes three at most: a line
            // feed before "1" becomes \0121, which reads back as \012 and 1. A shorter escape
            // could swallow a digit that follows.
            std::snprintf(escape, sizeof escape, "\\%03o", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08Xu", value);
    return text;
}

// The values are written by position, so their order here must follow the members of the structs
// in dialog_template.h; a member added or moved there needs the same change here.
std::string tables(const ResourceScript& script, const std::string& source) {
    std::ostringstream out;
    out << "// Made from " << source << " by glowmites-rc-table at build time.\n"
        << "#include \"platform/linux/dialog/dialog_template.h\"\n\n"
        << "const ResourceScript& saverResources() {\n"
        << "    static const ResourceScript resources{\n        {\n";
    for (const DialogTemplate& d : script.dialogs) {
        out << "            {" << d.id << ", " << d.language << ", " << d.x << ", " << d.y << ", "
            << d.width << ", " << d.height << ", " << hex(d.style) << ", " << quoted(d.caption)
            << ", " << d.fontPointSize << ", " << quoted(d.fontName) << ",\n             {\n";
        for (const DialogControl& c : d.controls)
            out << "                 {" << quoted(c.text) << ", " << c.id << ", "
                << quoted(c.className) << ", " << hex(c.style) << ", " << c.x << ", " << c.y << ", "
                << c.width << ", " << c.height << "},\n";
        out << "             }},\n";
    }
    // Closes the list of dialogs and opens that of strings; either may be empty.
    out << "        },\n        {\n";
    for (const StringResource& s : script.strings)
        out << "            {" << s.id << ", " << s.language << ", " << quoted(s.text) << "},\n";
    out << "        }};\n    return resources;\n}\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: glowmites-rc-table OUTPUT.cpp SCRIPT.rc [INCLUDE_DIR...]\n";
        return 2;
    }
    try {
        // The script is read in full before the output is opened, so an error in it leaves an
        // existing output file untouched.
        const ResourceScript script =
            readResourceScript(argv[2], std::vector<std::string>(argv + 3, argv + argc));
        std::ofstream out(argv[1], std::ios::binary);
        out << tables(script, argv[2]);
        // Flushing forces buffered text out so that a late write error shows. A failed open is
        // caught here too, since the stream stays in its failed state.
        if (!out.flush()) {
            std::cerr << "glowmites-rc-table: cannot write " << argv[1] << "\n";
            return 1;
        }
    } catch (const ResourceScriptError& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
