#pragma once
// Exceptions of the script engine. A script exception carries the script's exception object
// (when one exists) and its message; the host sees the same type when a call ends by one.
#include <stdexcept>
#include <string>

#include "platform/scriptengine/value.h"

namespace se {

class ScriptException : public std::runtime_error {
 public:
  // A run-time error of the engine; the script sees an object of class cls when it catches it.
  explicit ScriptException(const std::string& message, std::string cls = "Exception")
      : std::runtime_error(message), class_name_(std::move(cls)) {}
  // A script exception object in flight (raise).
  ScriptException(Value object, const std::string& message, std::string cls)
      : std::runtime_error(message), object_(std::move(object)), class_name_(std::move(cls)) {}
  ~ScriptException() override;
  const Value& object() const { return object_; }
  const std::string& class_name() const { return class_name_; }

 private:
  Value object_;
  std::string class_name_;
};

// A conversion that has no fitting value ("'abc' is not a valid integer value").
[[noreturn]] void RaiseConvertError(const std::string& message);

}  // namespace se

namespace se {

// One compiler message. Info() renders it as the log shows it.
struct CompileMessage {
  enum Kind { kError, kWarning, kHint };
  Kind kind = kError;
  std::string text;
  int line = 0, col = 0;
  std::string file;  // include name; empty for the main text
  std::string Info() const;
};

// Thrown by the compiler to stop at the first syntax error.
struct CompileStop {};

}  // namespace se
