// Makes HKEY_CURRENT_USER\Software\Glowmites a volatile key and keeps it until a line arrives on
// standard input. No lasting key can be made below a volatile one, so while this runs the
// saver's settings store cannot create Software\Glowmites\2.0: a registry that refuses the
// save, as one without room or rights would.

#include <windows.h>

#include <cstdio>

int main() {
    HKEY key;
    DWORD disposition = 0;
    const LONG created =
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Glowmites", 0, nullptr, REG_OPTION_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, &disposition);
    if (created != ERROR_SUCCESS || disposition != REG_CREATED_NEW_KEY) {
        std::fprintf(stderr, "volatile_parent: cannot make a new volatile key (%ld)\n", created);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    std::fgets(line, sizeof line, stdin);
    RegCloseKey(key);
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Glowmites");
    return 0;
}
