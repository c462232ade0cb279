// Placeholder until the registry file lands: the key never exists and cannot be created.
#include "platform/registry.h"

struct RegistryKey {};
static RegistryKey currentUser;
const HKEY HKEY_CURRENT_USER = &currentUser;

LONG RegOpenKeyExA(HKEY, LPCSTR, DWORD, REGSAM, PHKEY) { return ERROR_FILE_NOT_FOUND; }
LONG RegQueryValueExA(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD) {
    return ERROR_FILE_NOT_FOUND;
}
LONG RegCreateKeyExA(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, const void*, PHKEY, LPDWORD) {
    return ERROR_ACCESS_DENIED;
}
LONG RegSetValueExA(HKEY, LPCSTR, DWORD, DWORD, const BYTE*, DWORD) { return ERROR_INVALID_HANDLE; }
LONG RegCloseKey(HKEY) { return ERROR_SUCCESS; }
std::string registryFilePath() { return {}; }
