#pragma once
// A hierarchical settings store in the shape of the Windows registry: root keys, keys below
// them reached by "\"-separated paths, and named values (REG_SZ, REG_DWORD, REG_BINARY).
//
// The store is one SQLite file, "registry.db" in the root folder of the path mapping; every
// change is one transaction, so a failure or a crash leaves the previous state. Key and value
// names are GBK texts compared without regard to ASCII case. Opening a key for reading never
// creates it. Handles are plain numbers; every opened handle must be closed with RegCloseKey.
// All functions are thread-safe and answer an error code instead of raising.
#include <cstdint>
#include <string>
#include <string_view>

namespace reg {

using HKEY = std::uintptr_t;

// Predefined root keys; they need no opening or closing.
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;
inline constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;

// Result codes.
inline constexpr int ERROR_SUCCESS = 0;
inline constexpr int ERROR_FILE_NOT_FOUND = 2;
inline constexpr int ERROR_ACCESS_DENIED = 5;
inline constexpr int ERROR_INVALID_HANDLE = 6;
inline constexpr int ERROR_INVALID_PARAMETER = 87;
inline constexpr int ERROR_NO_MORE_ITEMS = 259;
inline constexpr int ERROR_CANTWRITE = 1013;
inline constexpr int ERROR_KEY_DELETED = 1018;

// Value types.
inline constexpr uint32_t REG_NONE = 0;
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;

// Access of an opened key.
inline constexpr uint32_t KEY_READ = 0x20019;
inline constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;

// Opens the key subKey below parent with all access, creating it and any missing keys on the
// way. An empty subKey opens parent itself.
int RegCreateKeyEx(HKEY parent, std::string_view subKey, HKEY* result);
// Opens an existing key; ERROR_FILE_NOT_FOUND when it does not exist (nothing is created).
// A key opened with KEY_READ refuses changes with ERROR_ACCESS_DENIED.
int RegOpenKeyEx(HKEY parent, std::string_view subKey, uint32_t access, HKEY* result);
// Releases a handle; closing a root key does nothing.
int RegCloseKey(HKEY key);

// Writes a value; the bytes are stored as given (a REG_SZ value includes its terminating zero,
// a REG_DWORD value is 4 little-endian bytes).
int RegSetValueEx(HKEY key, std::string_view name, uint32_t type, const void* data,
                  uint32_t size);
// Reads a value's type and bytes; either out pointer may be null.
int RegQueryValueEx(HKEY key, std::string_view name, uint32_t* type, std::string* data);
// Counts of sub-keys and values and the longest names; any out pointer may be null.
int RegQueryInfoKey(HKEY key, uint32_t* subKeys, uint32_t* maxSubKeyLength, uint32_t* values,
                    uint32_t* maxValueNameLength);
// The name of the sub-key or value at index (names in case-insensitive order);
// ERROR_NO_MORE_ITEMS past the end.
int RegEnumKeyEx(HKEY key, uint32_t index, std::string* name);
int RegEnumValue(HKEY key, uint32_t index, std::string* name);
// Deletes the key subKey below parent with its values; a key that has sub-keys is not deleted
// (ERROR_ACCESS_DENIED). subKey must not be empty.
int RegDeleteKey(HKEY parent, std::string_view subKey);
int RegDeleteValue(HKEY key, std::string_view name);

// Number of handles currently open (for leak checks in tests).
int OpenHandleCount();

}  // namespace reg
