// String resources from the saver's resource script.
#include <algorithm>
#include <cstring>

#include "platform/dialog.h"
#include "platform/linux/dialog/dialog_template.h"

// The first entry in table order with this id wins, whatever its language; an unknown id returns 0
// and leaves the buffer untouched.
int LoadStringA(HINSTANCE, UINT id, LPSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    for (const StringResource& entry : saverResources().strings) {
        if (entry.id != static_cast<int>(id))
            continue;
        // One byte is kept for the terminator: with size 5, a nine-character text is cut to 4 and
        // 4 is returned.
        const int length = std::min(static_cast<int>(entry.text.size()), size - 1);
        std::memcpy(buffer, entry.text.data(), static_cast<std::size_t>(length));
        buffer[length] = '\0';
        return length;
    }
    return 0;
}
