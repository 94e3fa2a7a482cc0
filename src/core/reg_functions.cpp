/*
 * Stores and reads registry values as strings, integers and booleans, turning a failure into a
 * default, an empty list or no effect. The public functions convert between C++ values and raw
 * bytes, while WriteValue, ReadValue and Names make the registry calls. Those three hold a
 * KeyHandle for one call only, so no handle outlives the function that opened it. Deletion goes to
 * the store directly, without opening the key first.
 */
#include "core/reg_functions.h"

#include <cstring>

namespace tw::core {
namespace {

// A key handle closed on every path. Every key is opened by creating it, reads too: reading a
// missing key leaves it made and empty.
class KeyHandle {
 public:
  ~KeyHandle() {
    // After a failed Create there is no handle to close, so open_ decides and not the value of
    // key_.
    if (open_) reg::RegCloseKey(key_);
  }
  bool Create(HKEY root, std::string_view key) {
    // Call this once per object: a second call would overwrite key_ and the first handle would
    // stay open.
    open_ = reg::RegCreateKeyEx(root, key, &key_) == reg::ERROR_SUCCESS;
    return open_;
  }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = 0;
  bool open_ = false;
};

void WriteValue(HKEY rootKey, std::string_view key, std::string_view name, uint32_t type,
                const void* data, uint32_t size) {
  KeyHandle k;
  if (k.Create(rootKey, key)) reg::RegSetValueEx(k.get(), name, type, data, size);
}

bool ReadValue(HKEY rootKey, std::string_view key, std::string_view name, std::string* data) {
  KeyHandle k;
  return k.Create(rootKey, key) &&
         reg::RegQueryValueEx(k.get(), name, nullptr, data) == reg::ERROR_SUCCESS;
}

template <typename Enum>
std::vector<std::string> Names(HKEY rootKey, std::string_view key, Enum enumerate) {
  std::vector<std::string> names;
  KeyHandle k;
  if (!k.Create(rootKey, key)) return names;
  std::string name;
  // The first result other than success ends the loop, so an error part-way looks like the normal
  // end and the names found so far are returned.
  for (uint32_t i = 0; enumerate(k.get(), i, &name) == reg::ERROR_SUCCESS; ++i)
    names.push_back(name);
  return names;
}

}  // namespace

void RegWriteString(HKEY rootKey, std::string_view key, std::string_view name,
                    std::string_view value) {
  // The view may lack a terminating zero; the copy supplies one and size + 1 stores it, so "ab"
  // goes out as 3 bytes.
  std::string bytes(value);
  WriteValue(rootKey, key, name, reg::REG_SZ, bytes.c_str(), static_cast<uint32_t>(bytes.size() + 1));
}

void WriteStrToRegKey(HKEY rootKey, std::string_view key, std::string_view name,
                      std::string_view value) {
  RegWriteString(rootKey, key, name, value);
}

void RegWriteInteger(HKEY rootKey, std::string_view key, std::string_view name, int value) {
  unsigned char bytes[4];
  uint32_t v = static_cast<uint32_t>(value);
  // Lowest byte first, whatever the machine's byte order: 258 (0x102) becomes 02 01 00 00.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * i));
  WriteValue(rootKey, key, name, reg::REG_DWORD, bytes, 4);
}

void RegWriteBool(HKEY rootKey, std::string_view key, std::string_view name, bool value) {
  RegWriteInteger(rootKey, key, name, value ? 1 : 0);
}

std::string RegReadString(HKEY rootKey, std::string_view key, std::string_view name,
                          std::string_view defaultValue) {
  std::string data;
  if (!ReadValue(rootKey, key, name, &data)) return std::string(defaultValue);
  // A value stored without a zero byte comes back whole; an existing empty value gives "", not the
  // default.
  size_t zero = data.find('\0');
  return zero == std::string::npos ? data : data.substr(0, zero);
}

std::string ReadStrFromRegKey(HKEY rootKey, std::string_view key, std::string_view name,
                              std::string_view defaultValue) {
  return RegReadString(rootKey, key, name, defaultValue);
}

int RegReadInteger(HKEY rootKey, std::string_view key, std::string_view name, int defaultValue) {
  std::string data;
  if (!ReadValue(rootKey, key, name, &data)) return defaultValue;
  // The value's bytes (at most 4) overwrite the default's low bytes, as a short value would.
  uint32_t v = static_cast<uint32_t>(defaultValue);
  // With default 0x11223344 and the single stored byte 05 the result is 0x11223305; an empty value
  // leaves the default as it is.
  for (size_t i = 0; i < data.size() && i < 4; ++i) {
    v &= ~(uint32_t(0xFF) << (8 * i));
    v |= uint32_t(static_cast<unsigned char>(data[i])) << (8 * i);
  }
  return static_cast<int>(v);
}

bool RegReadBool(HKEY rootKey, std::string_view key, std::string_view name) {
  return RegReadInteger(rootKey, key, name, 0) != 0;
}

std::vector<std::string> RegGetKeyNames(HKEY rootKey, std::string_view key) {
  return Names(rootKey, key, reg::RegEnumKeyEx);
}

std::vector<std::string> RegGetValueNames(HKEY rootKey, std::string_view key) {
  return Names(rootKey, key, reg::RegEnumValue);
}

bool RegDeleteAKey(HKEY rootKey, std::string_view deleteKey) {
  return reg::RegDeleteKey(rootKey, deleteKey) == reg::ERROR_SUCCESS;
}

}  // namespace tw::core
