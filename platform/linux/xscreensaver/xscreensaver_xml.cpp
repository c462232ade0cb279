#include "platform/linux/xscreensaver/xscreensaver_xml.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <vector>

#include "platform/linux/command_line/setting_options.h"

namespace {

// Works in one pass over the input, so the & of an entity it has just written is not escaped
// again. The apostrophe stays as it is, which is enough because the attributes here are delimited
// by double quotes.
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

// The first control with the id wins. *index is written only on a match, so callers must test the
// returned pointer before using it.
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
    // A field without text of its own takes the nearest earlier text in template order: an empty
    // edit field at index 5 after "Count:" at index 4 gives "Count". This relies on the template
    // listing a label before its field; if nothing earlier has text, the label is empty.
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
    // Both ends of the range are accepted: with 1 to 50, a default of 50 passes and 51 throws.
    if (option.defaultStored < range.lowest || option.defaultStored > range.highest)
        throw std::logic_error("the default of " + option.valueName + " is outside its range");
    // XScreenSaver puts the chosen number in place of the %. The id is the registry value name,
    // while the argument uses the command-line name. Only the label is escaped, so both names must
    // be free of XML special characters.
    return "<number id=\"" + option.valueName + "\" type=\"spinbutton\" arg=\"-" + option.name +
           " %\"\n            _label=\"" + escaped(label) + "\"\n            low=\"" +
           std::to_string(range.lowest) + "\" high=\"" + std::to_string(range.highest) +
           "\" default=\"" + std::to_string(option.defaultStored) + "\"/>\n";
}

std::string settingElement(const DialogTemplate& dialog, const SettingOption& option) {
    const std::string label = labelOf(dialog, option.dialogId);
    if (option.form == StoredForm::Flag) {
        // The argument is tied to the state that differs from the default, so an untouched box
        // adds nothing to the command. The switch is spelled out here and in panelOptions instead
        // of being built from option.name, so the two places must change together.
        const std::string arg =
            option.defaultStored == 1 ? "arg-unset=\"-no-baits\"" : "arg-set=\"-baits\"";
        return "<boolean id=\"" + option.valueName + "\" _label=\"" + escaped(label) + "\" " + arg +
               "/>\n";
    }
    return numberElement(option, label);
}

// The label of a mode weight: the dialog's, or for key 0 (no mode change), which has no dialog
// field, one that also says which column this is.
std::string weightLabel(const DialogTemplate& dialog, const SettingOption& option) {
    if (option.dialogId)
        return labelOf(dialog, option.dialogId);
    return option.valueName.starts_with("bmode") ? "No per-swarm mode" : "No major mode";
}

// A check box is narrow: it sits beside the field before it, in that field's row.
bool sharesRow(const SettingOption& option) {
    return option.form == StoredForm::Flag;
}

// panelColumns sorts with the same prefixes: bmode goes to column 2 and any other weight to column
// 3. A new prefix accepted here would therefore land in column 3.
bool isWeight(const SettingOption& option) {
    return option.valueName.starts_with("bmode") || option.valueName.starts_with("smode");
}

// The panel wraps each paragraph of the description to its width: the dialog's command is a
// paragraph of its own, so that no line ends inside it, and is written in plain ASCII, so that it
// runs when copied from there. The paragraph before it fits one line of the panel: with a line
// more the panel would leave no room for its title bar on a 768-line screen.
const char description[] =
    "Sizes, lengths, widths, glow and wind are in tenths, tail opacity in\n"
    "hundredths, as in the dialog this command opens:\n"
    "\n"
    "glowmites /c\n";

}  // namespace

std::vector<std::vector<const SettingOption*>> panelColumns(const DialogTemplate& dialog) {
    // The settings in the dialog's reading order, row by row, by where their fields sit.
    std::map<std::pair<int, int>, const SettingOption*> byPosition;
    std::vector<const SettingOption*> weights;
    for (const SettingOption& option : settingOptions()) {
        if (isWeight(option)) {
            weights.push_back(&option);
            continue;
        }
        std::size_t index = 0;
        const DialogControl* field = controlWithId(dialog, option.dialogId, &index);
        if (!field)
            throw std::logic_error("the dialog has no field for " + option.valueName);
        byPosition[{field->y, field->x}] = &option;
    }
    std::vector<const SettingOption*> order;
    for (const auto& [position, option] : byPosition)
        order.push_back(option);
    std::stable_partition(weights.begin(), weights.end(), [](const SettingOption* option) {
        return option->valueName.starts_with("bmode");
    });
    order.insert(order.end(), weights.begin(), weights.end());
    // Three columns of rows, filled in turn: four side by side would not fit a 1024 x 768
    // screen, and a row more would leave no room for the window's title bar there.
    constexpr std::size_t columnCount = 3;
    const auto rowCount = static_cast<std::size_t>(
        std::count_if(order.begin(), order.end(),
                      [](const SettingOption* option) { return !sharesRow(*option); }));
    const std::size_t rows = (rowCount + columnCount - 1) / columnCount;
    std::vector<std::vector<const SettingOption*>> columns(columnCount);
    std::size_t row = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && !sharesRow(*order[i]))
            ++row;
        columns[row / rows].push_back(order[i]);
    }
    return columns;
}

std::string panelOptions(const DialogTemplate& dialog, const StoredValues& stored) {
    std::string options;
    for (const auto& column : panelColumns(dialog)) {
        for (const SettingOption* option : column) {
            // Searching stored once per option makes the output follow the panel's order, whatever
            // order stored has. Options missing from stored and names unknown to the table write
            // nothing.
            for (const auto& [name, value] : stored) {
                if (name != option->valueName)
                    continue;
                if (option->form == StoredForm::Flag) {
                    // Flags are compared as on or off, so a stored 2 equals a default of 1. With a
                    // default of 1, a stored 0 gives " -no-baits".
                    if ((value != 0) != (option->defaultStored != 0))
                        options += value ? " -baits" : " -no-baits";
                } else if (value != option->defaultStored) {
                    options += " -" + option->name + " " + std::to_string(value);
                }
            }
        }
    }
    return options;
}

std::string xscreensaverXml(const DialogTemplate& dialog) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- Made from the saver's settings table and dialog template by glowmites-xml. -->\n"
        "\n"
        "<screensaver name=\"glowmites\" _label=\"Glowmites\" gl=\"yes\">\n"
        "\n"
        "  <command arg=\"-root\"/>\n"
        "\n"
        "  <hgroup>\n";
    const auto element = [&](const SettingOption& option) {
        return isWeight(option) ? numberElement(option, weightLabel(dialog, option))
                                : settingElement(dialog, option);
    };
    for (const auto& column : panelColumns(dialog)) {
        xml += "    <vgroup>\n";
        for (std::size_t i = 0; i < column.size(); ++i) {
            if (i + 1 < column.size() && sharesRow(*column[i + 1])) {
                xml += "      <hgroup>\n        " + element(*column[i]) + "        " +
                       element(*column[i + 1]) + "      </hgroup>\n";
                ++i;
            } else {
                xml += "      " + element(*column[i]);
            }
        }
        xml += "    </vgroup>\n";
    }
    xml += "  </hgroup>\n\n  <_description>\n";
    xml += description;
    xml += "  </_description>\n</screensaver>\n";
    return xml;
}
