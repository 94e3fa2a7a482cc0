/*
 * Keeps the handlers that run commands and those that answer whether they are enabled in two
 * separate maps. Adding and finding both pass the name through CommandKey, so a handler is found
 * under any spelling that folds to the same key. A lookup starts at this table and follows base_
 * until the first hit.
 */
#include "host/commander/command_table.h"

#include "platform/text/gbk.h"

namespace tw::host {

namespace {
// A published method name holds at most 255 characters, "cmd" or "enb" included.
constexpr size_t kMaxMethodName = 255;
constexpr size_t kPrefixLength = 3;
}  // namespace

std::string CommandKey(std::string_view name) {
  // 255 - 3 leaves 252 characters, so longer names that agree in their first 252 share one entry.
  if (name.size() > kMaxMethodName - kPrefixLength) name = name.substr(0, kMaxMethodName - kPrefixLength);
  return text::AnsiLowerCase(name);
}

void TCommandTable::AddCommand(std::string_view name, TCommandMethod method) {
  commands_[CommandKey(name)] = std::move(method);
}

void TCommandTable::AddEnabled(std::string_view name, TEnabledMethod method) {
  enableds_[CommandKey(name)] = std::move(method);
}

template <class M>
const M* TCommandTable::Find(std::string_view name, std::unordered_map<std::string, M> TCommandTable::*methods) const {
  std::string key = CommandKey(name);
  for (const TCommandTable* t = this; t; t = t->base_) {
    auto it = (t->*methods).find(key);
    if (it != (t->*methods).end()) return &it->second;
  }
  return nullptr;
}

const TCommandMethod* TCommandTable::FindCommand(std::string_view name) const {
  return Find(name, &TCommandTable::commands_);
}

const TEnabledMethod* TCommandTable::FindEnabled(std::string_view name) const {
  return Find(name, &TCommandTable::enableds_);
}

}  // namespace tw::host
