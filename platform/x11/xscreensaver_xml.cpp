/*
 * Builds the XScreenSaver configuration file for this saver from the settings table and the
 * settings dialog's template, so that labels, defaults and layout follow the dialog.
 * xscreensaverXml passes each ordinary setting through settingElement into one of two columns by
 * field position, then adds the bmode and smode weights through weightColumn, under headings found
 * by headingAbove. Ranges and slider labels come from the tables here. An ordinary setting without
 * a dialog field throws std::logic_error instead of leaving a gap in the output.
 */
#include "platform/x11/xscreensaver_xml.h"

#include <map>
#include <stdexcept>
#include <vector>

#include "platform/dialog.h"
#include "platform/x11/setting_options.h"

namespace {

// What the panel offers for each setting, in the units the registry stores.
struct Control {
    int low, high;
    const char* lowLabel;  // a slider's ends; null: a spin button
    const char* highLabel;
};

// Keyed by registry value name. Flags and the bmode and smode weights are not looked up here;
// another setting without an entry makes settingElement throw. Each range must include the
// setting's default, which numberElement checks.
const std::map<std::string, Control> controls = {
    {"fps", {1, 120, nullptr, nullptr}},          {"fast_forward", {1, 20, nullptr, nullptr}},
    {"minbaits", {1, 20, nullptr, nullptr}},      {"maxbaits", {1, 20, nullptr, nullptr}},
    {"minmites", {0, 1000, nullptr, nullptr}},    {"maxmites", {1, 1000, nullptr, nullptr}},
    {"fsize", {1, 100, "Small", "Large"}},        {"fspeed", {1, 1000, "Slow", "Fast"}},
    {"faccel", {10, 3000, "Sluggish", "Nimble"}}, {"bspeed", {1, 500, "Slow", "Fast"}},
    {"baccel", {10, 6000, "Sluggish", "Nimble"}}, {"hue_rate", {0, 360, "Still", "Fast"}},
    {"glow_factor", {10, 100, "Faint", "Wide"}},  {"tail_length", {1, 200, "Short", "Long"}},
    {"tail_width", {1, 100, "Thin", "Wide"}},     {"tail_opaq", {0, 100, "Clear", "Opaque"}},
    {"wind_speed", {0, 300, "Calm", "Stormy"}},
};
constexpr Control weightControl = {0, 100, nullptr, nullptr};

// Works character by character, so the ampersands it adds are not escaped a second time. The quote
// is covered because labels go inside double-quoted attributes.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Returns the first control with the id, and its position so that callers can walk back to the
// controls before it. When nothing matches, index is left as it was.
const DialogControl* controlWithId(const DialogTemplate& dialog, int id, std::size_t* index) {
    for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
        if (dialog.controls[i].id == id) {
            *index = i;
            return &dialog.controls[i];
        }
    }
    return nullptr;
}

// The text the dialog shows for a control: a check box's own, else the label before it.
std::string labelOf(const DialogTemplate& dialog, int id) {
    std::size_t index = 0;
    const DialogControl* control = controlWithId(dialog, id, &index);
    if (!control)
        throw std::logic_error("the dialog has no control " + std::to_string(id));
    std::string text = control->text;
    // Steps back until a control has text, so an edit field takes the label that precedes it in
    // the template. If none has text, the label stays empty.
    while (text.empty() && index > 0)
        text = dialog.controls[--index].text;
    if (text.ends_with(":"))
        text.pop_back();
    return text;
}

std::string numberElement(const SettingOption& option, const std::string& label,
                          const Control& control) {
    if (option.defaultStored < control.low || option.defaultStored > control.high)
        throw std::logic_error("the default of " + option.valueName + " is outside its range");
    // The id is the registry value name, while arg uses the option's name; XScreenSaver puts the
    // chosen number in place of the percent sign. The low label decides the kind: fsize, with
    // Small and Large, becomes a slider, and fps a spin button.
    std::string xml = "<number id=\"" + option.valueName + "\" type=\"" +
                      (control.lowLabel ? "slider" : "spinbutton") + "\" arg=\"-" + option.name +
                      " %\"\n            _label=\"" + escaped(label) + "\"";
    if (control.lowLabel)
        xml += " _low-label=\"" + std::string(control.lowLabel) + "\" _high-label=\"" +
               control.highLabel + "\"";
    xml += "\n            low=\"" + std::to_string(control.low) + "\" high=\"" +
           std::to_string(control.high) + "\" default=\"" + std::to_string(option.defaultStored) +
           "\"/>\n";
    return xml;
}

std::string settingElement(const DialogTemplate& dialog, const SettingOption& option) {
    const std::string label = labelOf(dialog, option.dialogId);
    if (option.form == StoredForm::Flag) {
        // Only the choice that differs from the default passes an option: with a default of 1, an
        // unticked box passes -no-baits and a ticked one nothing; otherwise a ticked box passes
        // -baits.
        const std::string arg =
            option.defaultStored == 1 ? "arg-unset=\"-no-baits\"" : "arg-set=\"-baits\"";
        return "<boolean id=\"" + option.valueName + "\" _label=\"" + escaped(label) + "\" " + arg +
               "/>\n";
    }
    const auto control = controls.find(option.valueName);
    if (control == controls.end())
        throw std::logic_error("no range for the setting " + option.valueName);
    return numberElement(option, label, control->second);
}

// The weights of one table, keys in order. Key 0 (no mode change) has no dialog field.
std::string weightColumn(const DialogTemplate& dialog, const std::string& prefix,
                         const std::string& heading, const char* keyZeroLabel) {
    std::string xml;
    for (const SettingOption& option : settingOptions()) {
        if (!option.valueName.starts_with(prefix))
            continue;
        // A dialogId of 0 means there is no field to take a label from.
        const std::string label =
            option.dialogId ? labelOf(dialog, option.dialogId) : std::string(keyZeroLabel);
        xml += "      " + numberElement(option, heading + ": " + label, weightControl);
    }
    return xml;
}

// The heading above a weight column: the last centred label before the column's first field.
std::string headingAbove(const DialogTemplate& dialog, int firstFieldId) {
    std::size_t index = 0;
    if (!controlWithId(dialog, firstFieldId, &index))
        throw std::logic_error("the dialog has no weight field " + std::to_string(firstFieldId));
    // The control just before the first field gives the left edge that the heading must share,
    // which keeps out centred labels that start elsewhere.
    const int x = dialog.controls[index - 1].x;
    while (index-- > 0) {
        const DialogControl& c = dialog.controls[index];
        // Masking with both bits tells centred text from left-aligned text, which has neither, and
        // from right-aligned text, which has SS_RIGHT.
        if (c.id == -1 && (c.style & (SS_CENTER | SS_RIGHT)) == SS_CENTER && c.x == x) {
            std::string text = c.text;
            if (text.ends_with(":"))
                text.pop_back();
            return text;
        }
    }
    throw std::logic_error("no heading above weight field " + std::to_string(firstFieldId));
}

// Goes into the XML as it stands, not through escaped, so an ampersand or a left angle bracket
// added here would break the file.
const char description[] =
    "Swarms of small glowing arrows chase wandering leaders, each dragging a\n"
    "soft coloured ribbon that drifts with a slowly changing wind. Now and then\n"
    "a swarm stops for a breather, circles, glows or turns psychedelic, and\n"
    "scene-wide events split and merge swarms, raise the wind or turn the\n"
    "whole scene about.\n"
    "\n"
    "Sizes, lengths, widths, the glow and the wind are in tenths, the tail\n"
    "opacity in hundredths, as in the saver's own settings dialog. Run\n"
    "\"glowmites /c\" for that full dialog; what is set here overrides its\n"
    "stored settings whenever XScreenSaver runs Glowmites.\n";

}  // namespace

std::string xscreensaverXml(const DialogTemplate& dialog) {
    // The dialog's two columns, by where their fields sit, top to bottom.
    std::map<std::pair<int, int>, std::string> columns[2];
    for (const SettingOption& option : settingOptions()) {
        // Weights get columns of their own below; one without a dialog field would also fail the
        // lookup in this loop.
        if (option.valueName.starts_with("bmode") || option.valueName.starts_with("smode"))
            continue;
        std::size_t index = 0;
        const DialogControl* field = controlWithId(dialog, option.dialogId, &index);
        if (!field)
            throw std::logic_error("the dialog has no field for " + option.valueName);
        const int column = field->x < dialog.width / 2 ? 0 : 1;
        // Keyed by y, then x, so the map yields fields top to bottom whatever the table's order: y
        // 10 comes before y 30. Two fields at the same spot would leave only the later one.
        columns[column][{field->y, field->x}] = "      " + settingElement(dialog, option);
    }

    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- Made from the saver's settings table and dialog template by glowmites-xml. -->\n"
        "\n"
        "<screensaver name=\"glowmites\" _label=\"Glowmites\" gl=\"yes\">\n"
        "\n"
        "  <command arg=\"-root\"/>\n"
        "\n"
        "  <hgroup>\n";
    for (const auto& column : columns) {
        xml += "    <vgroup>\n";
        for (const auto& [position, element] : column)
            xml += element;
        xml += "    </vgroup>\n";
    }
    xml += "  </hgroup>\n\n  <hgroup>\n    <vgroup>\n";
    // Key 1 is the first with a dialog field, since key 0 has none, so the search for the heading
    // starts from it.
    xml +=
        weightColumn(dialog, "bmode", headingAbove(dialog, baitModeDialogId(1)), "No mode change");
    xml += "    </vgroup>\n    <vgroup>\n";
    xml += weightColumn(dialog, "smode", headingAbove(dialog, majorModeDialogId(1)), "No event");
    xml += "    </vgroup>\n  </hgroup>\n\n  <_description>\n";
    xml += description;
    xml += "  </_description>\n</screensaver>\n";
    return xml;
}
