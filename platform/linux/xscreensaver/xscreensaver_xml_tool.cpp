// Build step: writes XScreenSaver's glowmites.xml from the settings table and the dialog
// template. Usage: glowmites-xml OUTPUT.xml
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "platform/linux/xscreensaver/xscreensaver_xml.h"
#include "saver/resource.h"

// Exits with 0 once the file is written, 1 on failure and 2 on wrong usage, so a build can stop on
// it.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: glowmites-xml OUTPUT.xml\n");
        return 2;
    }
    try {
        for (const DialogTemplate& dialog : saverResources().dialogs) {
            if (dialog.id != IDD_CONFIGURE)
                continue;
            // The XML is complete before the output is opened, so a std::logic_error leaves an
            // existing file untouched.
            const std::string xml = xscreensaverXml(dialog);
            std::ofstream out(argv[1], std::ios::binary);
            out << xml;
            // Flushing pushes out buffered bytes, so a failed open and a full disk both show up
            // here.
            if (!out.flush()) {
                std::fprintf(stderr, "glowmites-xml: cannot write %s\n", argv[1]);
                return 1;
            }
            return 0;
        }
        std::fprintf(stderr, "glowmites-xml: the resources hold no settings dialog\n");
    } catch (const std::logic_error& e) {
        std::fprintf(stderr, "glowmites-xml: %s\n", e.what());
    }
    return 1;
}
