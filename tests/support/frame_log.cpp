/*
 * Reads the saver's frame log into one ShownFrame per complete line, oldest first.
 */
#include "support/frame_log.h"

#include <fstream>
#include <sstream>

std::vector<ShownFrame> readFrameLog(const std::string& path) {
    std::vector<ShownFrame> frames;
    // A file that cannot be opened gives an empty list.
    std::ifstream in(path);
    std::string line;
    // A line still being written has no line end yet.
    while (std::getline(in, line) && !in.eof()) {
        std::istringstream read(line);
        std::vector<std::string> fields;
        for (std::string field; read >> field;)
            fields.push_back(field);
        // Seven fields carry a part in the last four; with four, the last is ignored. Other counts
        // end the reading, keeping earlier frames.
        if (fields.size() != 4 && fields.size() != 7)
            break;
        ShownFrame frame{fields[0], std::stoi(fields[1]), std::stoi(fields[2]), std::nullopt};
        if (fields.size() == 7)
            frame.part = {std::stoi(fields[3]), std::stoi(fields[4]), std::stoi(fields[5]),
                          std::stoi(fields[6])};
        frames.push_back(frame);
    }
    return frames;
}
