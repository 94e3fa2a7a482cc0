#pragma once
// Failure-tolerant registry helpers over the registry store: none raises; a write that cannot
// be done does nothing, a read that cannot be done answers the default.
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"

namespace tw::core {

using reg::HKEY;

// Writes Name as a REG_SZ value (with its terminating zero) under Key, creating the key.
void RegWriteString(HKEY rootKey, std::string_view key, std::string_view name,
                    std::string_view value);
void WriteStrToRegKey(HKEY rootKey, std::string_view key, std::string_view name,
                      std::string_view value);
// Writes a REG_DWORD value.
void RegWriteInteger(HKEY rootKey, std::string_view key, std::string_view name, int value);
// RegWriteInteger with 1 for true, 0 for false.
void RegWriteBool(HKEY rootKey, std::string_view key, std::string_view name, bool value);

// The value's bytes up to the first zero byte; the default when the key or value is missing.
// Reading never creates the key.
std::string RegReadString(HKEY rootKey, std::string_view key, std::string_view name,
                          std::string_view defaultValue = "");
std::string ReadStrFromRegKey(HKEY rootKey, std::string_view key, std::string_view name,
                              std::string_view defaultValue = "");
// At most 4 bytes of the value over the default (little-endian); the default when missing.
int RegReadInteger(HKEY rootKey, std::string_view key, std::string_view name,
                   int defaultValue = 0);
// RegReadInteger with default 0; true when not 0.
bool RegReadBool(HKEY rootKey, std::string_view key, std::string_view name);

// Names of all sub-keys / values of the key; empty when it cannot be opened.
std::vector<std::string> RegGetKeyNames(HKEY rootKey, std::string_view key);
std::vector<std::string> RegGetValueNames(HKEY rootKey, std::string_view key);

// Deletes a key that has no sub-keys; true on success.
bool RegDeleteAKey(HKEY rootKey, std::string_view deleteKey);

}  // namespace tw::core
