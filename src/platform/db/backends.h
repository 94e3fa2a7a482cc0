#pragma once
// Internal: the two back ends of Connect and what they share.
#include <memory>
#include <string>
#include <string_view>

#include "platform/db/database.h"

namespace db::detail {

// The value of a key of a connection string ("a=1; Data Source=x"), keys without regard to
// case, quotes around a value removed; '' when absent.
std::string ConnectionValue(std::string_view connectionString, std::string_view key);

std::unique_ptr<Connection> OpenSqlite(const std::string& localPath);
std::unique_ptr<Connection> OpenOdbc(std::string_view connectionString);

// The type ordinal of a declared SQL type name ("VARCHAR(20)", "INTEGER"...); size gets the
// declared length of a string type.
int TypeOfDeclared(std::string_view declared, int* size);

}  // namespace db::detail
