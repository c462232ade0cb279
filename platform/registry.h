#pragma once

// The registry functions the settings store uses. On Linux the current user's registry is a
// text file in the format the Windows registry editor exports and imports
// ($XDG_CONFIG_HOME/glowmites/registry.reg, or ~/.config/glowmites/registry.reg).

#include <string>

#include "platform/win32_types.h"

// For messages to the user: where the current user's registry keeps `subKey` (on Linux the
// registry file, on Windows the key's path), and in words why the last registry call that
// returned `error` failed (on Linux what is wrong with the file, with its line when it cannot be
// parsed; on Windows the system's text for the error).
std::string registryKeyLocation(const char* subKey);
std::string registryErrorText(LONG error);

#ifndef _WIN32

struct RegistryKey;
using HKEY = RegistryKey*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

extern const HKEY HKEY_CURRENT_USER;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// ERROR_FILE_NOT_FOUND when the file or the key is missing; ERROR_BADDB, with a message on
// stderr, when the registry file exists but cannot be read or parsed.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// Copies the value's data when it fits in *size bytes; ERROR_MORE_DATA when it does not.
// *size is set to the value's length either way.
LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size);
// Opens the key for writing, creating it when absent. Refuses (ERROR_BADDB, with a message on
// stderr) when the registry file exists but cannot be read or parsed, so that it is never
// overwritten.
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                     REGSAM access, const void* security, PHKEY result, LPDWORD disposition);
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size);
// Closing a key opened for writing commits its changes atomically: the file is either the old
// one or the new one, never a mixture.
LONG RegCloseKey(HKEY key);

// Where the current user's registry file lives, or an empty string when no home is known.
std::string registryFilePath();
#endif
