#pragma once

// The elements of a small XML file such as XScreenSaver's glowmites.xml, read without a parser:
// each <tag .../> or <tag ...> of the tags asked for, with its attributes (name="value").

#include <map>
#include <string>
#include <vector>

struct XmlElement {
    std::string tag;
    std::map<std::string, std::string> attributes;
};

std::vector<XmlElement> xmlElements(const std::string& xml, const std::vector<std::string>& tags);
