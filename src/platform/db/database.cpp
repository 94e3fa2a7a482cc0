/*
 * Chooses a back end for a connection string and asks the reach gate before opening it. Connect
 * reads the Provider through ConnectionValue: a name containing "sqlite" leads to OpenSqlite, and
 * another string, even one without a Provider, leads to OpenOdbc. The string is parsed afresh for
 * each question, so no state is kept between calls. A refusal by the gate is thrown as Error
 * before a back end is touched.
 */
#include "platform/db/database.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/db/backends.h"
#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"

namespace db {

Error::~Error() = default;
Connection::~Connection() = default;

std::string Value::AsText() const {
  switch (kind) {
    case Kind::kNull: return "";
    case Kind::kInteger: return std::to_string(integer);
    case Kind::kText: return text;
    case Kind::kFloat: break;
  }
  char buffer[32];
  // Takes the fewest digits that read back as the same double: 0.1 stops at 15 as "0.1", while 0.1
  // + 0.2 needs 17 and gives "0.30000000000000004". A NaN equals nothing, so it runs through to
  // 17.
  for (int precision = 15; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, real);
    if (std::strtod(buffer, nullptr) == real) break;
  }
  return buffer;
}

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

}  // namespace

namespace detail {

std::string ConnectionValue(std::string_view s, std::string_view key) {
  const std::string wanted = Lower(key);
  size_t start = 0;
  // start may equal s.size(), where substr still gives an empty pair; the next step moves past the
  // end and stops the loop. The first matching key wins.
  while (start <= s.size()) {
    size_t end = s.find(';', start);
    if (end == std::string_view::npos) end = s.size();
    std::string_view pair = s.substr(start, end - start);
    const size_t eq = pair.find('=');
    if (eq != std::string_view::npos && Lower(Trim(pair.substr(0, eq))) == wanted) {
      std::string_view value = Trim(pair.substr(eq + 1));
      // The size test keeps a value that is a single quote character from being taken as both its
      // own opening and closing quote.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      return std::string(value);
    }
    start = end + 1;
  }
  return "";
}

int TypeOfDeclared(std::string_view declared, int* size) {
  std::string t = Lower(declared);
  *size = 0;
  const size_t open = t.find('(');
  if (open != std::string::npos) *size = std::atoi(t.c_str() + open + 1);
  // The tests look for parts of the name, so their order matters: "bigint" also contains "int",
  // and "datetime" contains both "date" and "time". The longer names must stay ahead of the
  // shorter ones.
  auto has = [&t](const char* part) { return t.find(part) != std::string::npos; };
  if (has("bigint")) return kFtLargeint;
  if (has("smallint") || has("tinyint")) return kFtSmallint;
  if (has("int")) return kFtInteger;
  if (has("char")) {
    // A string type declared without a length, such as "VARCHAR", counts as 255 characters.
    if (*size <= 0) *size = 255;
    return kFtString;
  }
  if (has("text") || has("clob")) return kFtMemo;
  if (has("blob")) return kFtBlob;
  if (has("real") || has("floa") || has("doub") || has("numeric") || has("decimal")) return kFtFloat;
  if (has("datetime") || has("timestamp")) return kFtDateTime;
  if (has("date")) return kFtDate;
  if (has("time")) return kFtTime;
  if (has("bool") || has("bit")) return kFtBoolean;
  return kFtUnknown;
}

}  // namespace detail

bool NamesSqlite(std::string_view connectionString) {
  return Lower(detail::ConnectionValue(connectionString, "Provider")).find("sqlite") != std::string::npos;
}

std::string QuoteIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    // An undoubled quote would end the identifier early and leave the rest of the name to be read
    // as SQL.
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string SqliteSource(std::string_view connectionString) {
  return NamesSqlite(connectionString) ? detail::ConnectionValue(connectionString, "Data Source") : std::string();
}

std::string OdbcDriverFile(std::string_view connectionString) {
  if (NamesSqlite(connectionString)) return {};
  const std::string driver = detail::ConnectionValue(connectionString, "Driver");
  // A slash or backslash marks a path; a bare driver name gives '', so Connect skips its check of
  // the driver file.
  return driver.find_first_of("/\\") == std::string::npos ? std::string() : driver;
}

namespace {

// A connection string as it may be shown and logged: its password left out.
std::string WithoutPassword(std::string_view connectionString) {
  std::string shown;
  size_t at = 0;
  while (at <= connectionString.size()) {
    size_t end = connectionString.find(';', at);
    if (end == std::string_view::npos) end = connectionString.size();
    const std::string_view part = connectionString.substr(at, end - at);
    // For a part without '=', find gives npos and the whole part is taken as the key.
    const std::string key = Lower(Trim(part.substr(0, part.find('='))));
    if (key != "pwd" && key != "password" && !part.empty()) shown += std::string(part) + ";";
    at = end + 1;
  }
  if (!shown.empty()) shown.pop_back();
  return shown;
}

}  // namespace

std::unique_ptr<Connection> Connect(std::string_view connectionString) {
  if (NamesSqlite(connectionString)) {
    const std::string source = SqliteSource(connectionString);
    if (source.empty()) throw Error("The connection string names no \"Data Source\"");
    // A database in memory touches no file, so it skips both the write check and the path mapping.
    if (source == ":memory:") return detail::OpenSqlite(source);
    // A database file is opened for writing and made when missing.
    if (!reach::MayWrite(text::LocalPath(source))) throw Error("拒绝访问:" + source);
    return detail::OpenSqlite(text::LocalPath(source));
  }
  // A driver named by its file is a program loaded into this one.
  const std::string driver = OdbcDriverFile(connectionString);
  if (!driver.empty() && !reach::MayRun(driver)) throw Error("拒绝访问:" + driver);
  // Any driver opens the files, traces and extensions its settings name, beyond the gate:
  // opening it is starting a program, whatever the text looks like.
  const std::string settings = WithoutPassword(connectionString);
  if (!reach::MayRun(settings)) throw Error("拒绝访问:" + settings);
  // The back end gets the full string, as it needs the password to log in; the gate and the
  // refusal's message saw only the shortened one.
  return detail::OpenOdbc(connectionString);
}

}  // namespace db
