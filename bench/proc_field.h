#pragma once

#include <string>

// The value of the first "key: value" line of a /proc file such as /proc/meminfo, or "" when
// there is none.
std::string procField(const char* file, const std::string& key);
