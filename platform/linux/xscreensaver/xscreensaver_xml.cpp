#include "platform/linux/xscreensaver/xscreensaver_xml.h"

#include <map>
#include <stdexcept>
#include <vector>

#include "platform/linux/command_line/setting_options.h"

namespace {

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
    while (text.empty() && index > 0)
        text = dialog.controls[--index].text;
    if (text.ends_with(":"))
        text.pop_back();
    return text;
}

// A spin button rather than a slider: it shows the number the dialog shows, and keeps the panel
// short enough for a small screen. It offers what the dialog accepts.
std::string numberElement(const SettingOption& option, const std::string& label) {
    const StoredRange& range = option.accepted;
    if (option.defaultStored < range.lowest || option.defaultStored > range.highest)
        throw std::logic_error("the default of " + option.valueName + " is outside its range");
    return "<number id=\"" + option.valueName + "\" type=\"spinbutton\" arg=\"-" + option.name +
           " %\"\n            _label=\"" + escaped(label) + "\"\n            low=\"" +
           std::to_string(range.lowest) + "\" high=\"" + std::to_string(range.highest) +
           "\" default=\"" + std::to_string(option.defaultStored) + "\"/>\n";
}

std::string settingElement(const DialogTemplate& dialog, const SettingOption& option) {
    const std::string label = labelOf(dialog, option.dialogId);
    if (option.form == StoredForm::Flag) {
        const std::string arg =
            option.defaultStored == 1 ? "arg-unset=\"-no-baits\"" : "arg-set=\"-baits\"";
        return "<boolean id=\"" + option.valueName + "\" _label=\"" + escaped(label) + "\" " + arg +
               "/>\n";
    }
    return numberElement(option, label);
}

// The weights of one table, keys in order, labelled as the dialog labels them. Key 0 (no mode
// change) has no dialog field; its label also says which column this is.
std::string weightColumn(const DialogTemplate& dialog, const std::string& prefix,
                         const char* keyZeroLabel) {
    std::string xml;
    for (const SettingOption& option : settingOptions()) {
        if (!option.valueName.starts_with(prefix))
            continue;
        const std::string label =
            option.dialogId ? labelOf(dialog, option.dialogId) : std::string(keyZeroLabel);
        xml += "      " + numberElement(option, label);
    }
    return xml;
}

const char description[] =
    "Swarms of small glowing arrows chase wandering leaders, each dragging a\n"
    "soft coloured ribbon that drifts with a slowly changing wind. Now and then\n"
    "a swarm stops for a breather, circles, glows or turns psychedelic, and\n"
    "scene-wide events split and merge swarms, raise the wind or turn the\n"
    "whole scene about.\n"
    "\n"
    "Sizes, lengths, widths, the glow and the wind are in tenths and the tail\n"
    "opacity in hundredths, as in the full settings dialog, \"glowmites /c\";\n"
    "what is set here overrides its stored settings when XScreenSaver runs\n"
    "Glowmites.\n";

}  // namespace

std::string xscreensaverXml(const DialogTemplate& dialog) {
    // The dialog's two columns, by where their fields sit, top to bottom.
    std::map<std::pair<int, int>, std::string> columns[2];
    for (const SettingOption& option : settingOptions()) {
        if (option.valueName.starts_with("bmode") || option.valueName.starts_with("smode"))
            continue;
        std::size_t index = 0;
        const DialogControl* field = controlWithId(dialog, option.dialogId, &index);
        if (!field)
            throw std::logic_error("the dialog has no field for " + option.valueName);
        const int column = field->x < dialog.width / 2 ? 0 : 1;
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
    xml += "    <vgroup>\n";
    xml += weightColumn(dialog, "bmode", "No per-swarm mode");
    xml += "    </vgroup>\n    <vgroup>\n";
    xml += weightColumn(dialog, "smode", "No major mode");
    xml += "    </vgroup>\n  </hgroup>\n\n  <_description>\n";
    xml += description;
    xml += "  </_description>\n</screensaver>\n";
    return xml;
}
