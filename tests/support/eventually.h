#pragma once

#include <chrono>
#include <functional>

// Whether `condition` holds within `timeout`, asked again every `interval` until it does.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                std::chrono::milliseconds interval = std::chrono::milliseconds(20));
