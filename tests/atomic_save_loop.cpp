// Saves the settings over and over, alternating between the two complete sets of stored values,
// for a test to kill at random moments. It starts with set 1 and writes a byte to the file
// descriptor given as its argument once the first save is done.

#include <unistd.h>

#include <cstdlib>

#include "saver/settings.h"
#include "support/stored_settings.h"

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const int ready = std::atoi(argv[1]);
    const StoredSettings sets[] = {alternativeSettings(0), alternativeSettings(1)};
    for (long saves = 0;; ++saves) {
        applyStoredSettings(sets[1 - saves % 2]);
        saveSettings();
        if (saves == 0) {
            const char byte = 1;
            if (write(ready, &byte, 1) != 1)
                return 1;
        }
    }
}
