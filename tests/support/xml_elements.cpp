/*
 * Scans the text from one '<' to the next, keeps the elements whose name was asked for, in
 * document order, and cuts their attributes from the text before the next '>'.
 */
#include "support/xml_elements.h"

#include <algorithm>

std::vector<XmlElement> xmlElements(const std::string& xml, const std::vector<std::string>& tags) {
    std::vector<XmlElement> found;
    for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
        const std::size_t nameEnd = xml.find_first_of(" \t\n/>", at + 1);
        const std::string tag = xml.substr(at + 1, nameEnd - at - 1);
        // The '/' of a closing tag ends its name at once, leaving it empty.
        if (std::find(tags.begin(), tags.end(), tag) == tags.end())
            continue;
        const std::string body = xml.substr(nameEnd, xml.find('>', nameEnd) - nameEnd);
        XmlElement element{tag, {}};
        for (std::size_t equals = body.find("=\""); equals != std::string::npos;
             equals = body.find("=\"", equals + 1)) {
            const std::size_t nameStart = body.find_last_of(" \t\n", equals) + 1;
            const std::size_t close = body.find('"', equals + 2);
            element.attributes[body.substr(nameStart, equals - nameStart)] =
                body.substr(equals + 2, close - equals - 2);
            // Going on after the closing quote keeps a value ending in '=', as in a="b=", from
            // starting another attribute.
            equals = close;
        }
        found.push_back(std::move(element));
    }
    return found;
}
