#pragma once

// Opens the settings dialog in this process as the saver's configuration run does, and runs a
// test's scenario once it is up; the scenario ends it the way a user would.

#include <functional>

#include "platform/screensaver.h"

using Scenario = std::function<void(HWND)>;

// The dialog's result; a failure of the test when the scenario left it open.
INT_PTR runDialog(Scenario scenario);
