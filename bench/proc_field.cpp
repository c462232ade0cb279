/*
 * Scans a file line by line and returns the text after the colon of the first line whose name
 * matches the key.
 */
#include "bench/proc_field.h"

#include <fstream>

std::string procField(const char* file, const std::string& key) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos ||
            line.find_last_not_of(" \t", colon - 1) + 1 != key.size() ||
            line.compare(0, key.size(), key) != 0)
            continue;
        const std::size_t start = line.find_first_not_of(" \t", colon + 1);
        return start == std::string::npos ? "" : line.substr(start);
    }
    return "";
}
