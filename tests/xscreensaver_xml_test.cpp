// XScreenSaver's glowmites.xml as the build makes it: it offers every setting with the default
// of the settings table, each through an option the saver takes, and the saver runs with every
// value the panel can give.

#include <gtest/gtest.h>  // before Xlib, whose None and Bool macros it cannot take

#include <X11/Xlib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/command_line/command_line.h"
#include "platform/linux/command_line/setting_options.h"
#include "support/child_process.h"
#include "support/deadlines.h"
#include "support/eventually.h"
#include "support/screenshot.h"
#include "support/temp_config.h"
#include "support/xml_elements.h"
#include "support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using Attributes = std::map<std::string, std::string>;

std::string readXml() {
    std::ifstream in(XSCREENSAVER_XML, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The option name of an arg="-name %".
std::string optionOf(const std::string& arg) {
    EXPECT_TRUE(arg.starts_with("-") && arg.ends_with(" %")) << arg;
    return arg.substr(1, arg.size() - 3);
}

// What the saver reads from `args` after XScreenSaver's -root; fails the test when refused.
std::vector<std::pair<std::string, std::int32_t>> settingsOf(std::vector<std::string_view> args) {
    args.insert(args.begin(), "-root");
    const ParsedCommandLine parsed = parseCommandLine(args);
    EXPECT_TRUE(parsed.invocation) << parsed.error;
    return parsed.invocation ? parsed.invocation->settings
                             : std::vector<std::pair<std::string, std::int32_t>>{};
}

TEST(XScreenSaverXml, OffersEverySettingWithItsDefault) {
    const std::string xml = readXml();
    ASSERT_FALSE(xml.empty()) << XSCREENSAVER_XML;
    const std::vector<XmlElement> screensaver = xmlElements(xml, {"screensaver"});
    ASSERT_EQ(screensaver.size(), 1u);
    EXPECT_EQ(screensaver[0].attributes.at("name"), "glowmites");
    EXPECT_EQ(screensaver[0].attributes.at("gl"), "yes");
    EXPECT_NE(xml.find("<command arg=\"-root\"/>"), std::string::npos);
    EXPECT_NE(xml.find("\nglowmites /c\n"), std::string::npos);

    std::multiset<std::string> offered;
    for (const XmlElement& number : xmlElements(xml, {"number"})) {
        const Attributes& a = number.attributes;
        const std::string name = optionOf(a.at("arg"));
        SCOPED_TRACE(name);
        offered.insert(name);
        const SettingOption* option = findSettingOption(name);
        ASSERT_NE(option, nullptr);
        EXPECT_EQ(a.at("id"), option->valueName);
        EXPECT_TRUE(a.at("type") == "slider" || a.at("type") == "spinbutton");
        const int low = std::stoi(a.at("low")), high = std::stoi(a.at("high"));
        EXPECT_EQ(std::stoi(a.at("default")), option->defaultStored);
        EXPECT_LE(low, option->defaultStored);
        EXPECT_GE(high, option->defaultStored);
        EXPECT_FALSE(a.at("_label").empty());
        for (const std::string& value : {a.at("low"), a.at("high")}) {
            const auto settings = settingsOf({"-" + name, value});
            ASSERT_EQ(settings.size(), 1u);
            EXPECT_EQ(settings[0].first, option->valueName);
            EXPECT_EQ(settings[0].second, std::stoi(value));
        }
    }
    const std::vector<XmlElement> booleans = xmlElements(xml, {"boolean"});
    ASSERT_EQ(booleans.size(), 1u);
    const Attributes& flag = booleans[0].attributes;
    EXPECT_EQ(flag.at("_label"), "Draw baits");
    const SettingOption* drawBait = findSettingOption("draw-bait");
    ASSERT_NE(drawBait, nullptr);
    // Unchecked is the default, so only checking it adds an option, which sets the flag.
    EXPECT_EQ(drawBait->defaultStored, 0);
    ASSERT_EQ(flag.count("arg-unset"), 0u);
    const auto checked = settingsOf({flag.at("arg-set")});
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0], std::make_pair(std::string("draw_bait"), 1));
    offered.insert("draw-bait");

    std::multiset<std::string> every;
    for (const SettingOption& option : settingOptions())
        every.insert(option.name);
    EXPECT_EQ(offered, every);
}

// The panel shows the description in a label that wraps it, paragraph by paragraph, to the
// panel's width: at no width that holds the dialog's command does a line end inside it, and
// the command copied from there is the one the shell runs.
TEST(XScreenSaverXml, TheDescriptionNeverSplitsTheDialogsCommand) {
    const std::string xml = readXml();
    const std::size_t begin = xml.find("<_description>") + 14;
    std::string text = xml.substr(begin, xml.find("</_description>") - begin);
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        if (at + 1 < text.size() && text[at + 1] != '\n' && at > 0 && text[at - 1] != '\n')
            text[at] = ' ';
    text.erase(text.find_last_not_of(" \n") + 1);  // the indent of the closing tag
    EXPECT_TRUE(std::all_of(text.begin(), text.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << "not plain ASCII: " << text;
    const std::string command = "glowmites /c";
    const std::size_t first = text.find(command);
    ASSERT_NE(first, std::string::npos) << text;
    const std::size_t last = first + command.size();

    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_text(layout, command.c_str(), -1);
    int commandWidth = 0;
    pango_layout_get_pixel_size(layout, &commandWidth, nullptr);
    pango_layout_set_text(layout, text.c_str(), -1);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    for (int width = commandWidth + 1; width <= 1200; ++width) {
        pango_layout_set_width(layout, width * PANGO_SCALE);
        for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next) {
            const auto start =
                static_cast<std::size_t>(static_cast<PangoLayoutLine*>(line->data)->start_index);
            EXPECT_FALSE(start > first && start < last) << "split at " << width << " pixels";
        }
    }
    g_object_unref(layout);
    g_object_unref(context);
}

// The saver started as XScreenSaver would start it with every control at one end of its range.
TEST(XScreenSaverXml, SaverRunsWithEveryValueThePanelGives) {
    const std::string xml = readXml();
    const XvfbServer server("640x480x24");
    Display* display = XOpenDisplay(server.display().c_str());
    ASSERT_NE(display, nullptr);
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 320, 240, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);

    const TempConfigHome home;
    home.writeRegistry(
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Glowmites\\2.0]\r\n"
        "\"fsize\"=dword:00000019\r\n");
    const auto stored = home.contents();
    for (const char* end : {"low", "high"}) {
        SCOPED_TRACE(end);
        std::vector<std::string> argv = {GLOWMITES_PROGRAM, "-root"};
        for (const XmlElement& number : xmlElements(xml, {"number"})) {
            argv.push_back("-" + optionOf(number.attributes.at("arg")));
            argv.push_back(number.attributes.at(end));
        }
        for (const XmlElement& flag : xmlElements(xml, {"boolean"}))
            argv.push_back(flag.attributes.at("arg-set"));
        // The camera probe logs each frame it shows; the library keeper lets the leak check
        // tell its GL driver's allocations from its own.
        const std::string frames = home.home() + "/frames.log";
        ChildProcess saver(argv,
                           {{"DISPLAY", server.display()},
                            {"XSCREENSAVER_WINDOW", std::to_string(window)},
                            {"XDG_CONFIG_HOME", home.path()},
                            {"LD_PRELOAD", GLOWMITES_CAMERA_PROBE " " GLOWMITES_LIBRARY_KEEPER},
                            {"GLOWMITES_CAMERA_LOG", frames},
                            {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
        // At the high end the scene is full and bright: thousands of the largest arrows with
        // the widest, opaque Tails add up to white. At the low end one frame a second shows
        // few Glowmites, so only a clean run is asked of it.
        if (std::string(end) == "high") {
            EXPECT_TRUE(eventually(
                [&] { return takeScreenshot(server.display(), window).litPixels() > 50; },
                signDeadline))
                << saver.errorOutput();
        } else {
            const auto framesShown = [&] {
                std::ifstream log(frames);
                return std::count(std::istreambuf_iterator<char>(log),
                                  std::istreambuf_iterator<char>(), '\n');
            };
            EXPECT_TRUE(eventually([&] { return framesShown() >= 2; }, signDeadline))
                << saver.errorOutput();
        }
        ASSERT_TRUE(saver.running()) << saver.errorOutput();
        saver.signal(SIGTERM);
        EXPECT_EQ(saver.waitForExit(5s), 0);
        EXPECT_EQ(saver.errorOutput(), "");
    }
    EXPECT_EQ(home.contents(), stored) << "the settings given on the command line were saved";
    XCloseDisplay(display);
}

}  // namespace
