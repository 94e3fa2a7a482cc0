#pragma once
// TCommandTable: the published command methods of one commander class. A "cmd" method runs a
// command with its parameter text; an "enb" method answers whether the command may run. Names
// are found without regard to case; a class's table is searched before the table of its base
// class, so the most derived commander wins. Command groups add their methods from their own
// files (see commands/command_groups.h).
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tw::host {

class TRpBaseCommander;

using TCommandMethod = std::function<void(TRpBaseCommander& commander, const std::string& params)>;
using TEnabledMethod = std::function<bool(TRpBaseCommander& commander, const std::string& params)>;

class TCommandTable {
 public:
  // base: the table of the base class, searched after this one (none for the root).
  explicit TCommandTable(const TCommandTable* base = nullptr) : base_(base) {}

  // Adds "cmd" + name; a later addition of the same name in this table replaces the earlier.
  void AddCommand(std::string_view name, TCommandMethod method);
  void AddEnabled(std::string_view name, TEnabledMethod method);
  // A method of a derived commander class: the commander it is called with is of that class.
  template <class T>
  void Add(std::string_view name, void (*method)(T& commander, const std::string& params)) {
    AddCommand(name, [method](TRpBaseCommander& c, const std::string& p) {
      method(static_cast<T&>(c), p);
    });
  }
  template <class T>
  void AddEnb(std::string_view name, bool (*method)(T& commander, const std::string& params)) {
    AddEnabled(name, [method](TRpBaseCommander& c, const std::string& p) {
      return method(static_cast<T&>(c), p);
    });
  }

  // The method of that name here or in a base table; nullptr when none has it.
  const TCommandMethod* FindCommand(std::string_view name) const;
  const TEnabledMethod* FindEnabled(std::string_view name) const;
  bool HasCommand(std::string_view name) const { return FindCommand(name) != nullptr; }
  // Names of this table only (lower case), for listings.
  int OwnCount() const { return static_cast<int>(commands_.size()); }

 private:
  template <class M>
  const M* Find(std::string_view name, std::unordered_map<std::string, M> TCommandTable::*methods) const;

  const TCommandTable* base_;
  std::unordered_map<std::string, TCommandMethod> commands_;
  std::unordered_map<std::string, TEnabledMethod> enableds_;
};

// The method key of a command name: "cmd" + name cut to 255 characters as a whole, without
// the prefix and folded to lower case (ASCII letters of single-byte characters only).
std::string CommandKey(std::string_view name);

}  // namespace tw::host
