#pragma once
// A data package as an upload brings it, read once where it arrives and as a loader of the
// package reads it: the reach check, the store and its index all go by this one reading, never by
// the bytes read again at each step.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "package_head.h"

namespace report_server {

struct ReceivedPackage {
  // What is kept: the bytes sent (held by the caller while the package is used), or a copy of
  // them without the head keys that are the server's word when they had any.
  std::string_view Bytes() const { return stripped ? std::string_view(*stripped) : sent; }
  std::string_view sent;
  std::optional<std::string> stripped;
  // The key lines of its head (PackageHeadKeys) and the unit ("userid") they name, "" for none:
  // the package is filed under that unit and the period its head names.
  std::string headKeys, unit;
  // That unit and the unit of every record (PackageUnits): those the sender must reach.
  std::vector<std::string> units;
  // The reports its units carry (nothing: no package a download gathers from).
  std::optional<std::vector<std::string>> reports;
  // The MD5 of Bytes(), in lower-case hex.
  std::string identity;
};

// Called with the units a package carries data for (ReceivedPackage::units) before anything
// more of it is read; throws to refuse the package, which is then read no further.
using UnitsCheck = std::function<void(const std::vector<std::string>& units)>;

// Raises PackageRefused, its text the answer, for bytes the server does not keep: the server's
// head keys cannot go without another item of the head reading otherwise, the package is not
// whole (its head not closed, its compressed body cut or damaged, its text ending where a loader
// reads on: PackageNotWholeText), or the structure block lists other reports than the units carry
// (a download would take a report from where the package has none, or pass over one it has). A
// record line or head longer than any real package has raises std::runtime_error.
ReceivedPackage ReadReceivedPackage(std::string_view sent, const UnitsCheck& check = {});

// The units of a package file as PackageFileUnits reads them (the file streamed, never held
// whole); a file that does not end as a whole package does (its head not closed, its compressed
// body cut or damaged, and, larger than a download gathers from, its text not ending with its
// data block) raises PackageRefused (PackageNotWholeText).
std::vector<std::string> ReceivedFileUnits(const std::string& path);

// Raises PackageRefused (PackageNotWholeText) unless the bytes of a stored package are whole as
// ReadReceivedPackage reads an upload.
void CheckWholePackage(std::string_view bytes);

// The text a package that is not whole is refused with: what is wrong with it follows.
std::string PackageNotWholeText(const std::string& why);

// The text a package is refused with when its structure and its units disagree on its reports.
std::string ReportsDisagreeText(const std::vector<std::string>& unlisted, const std::vector<std::string>& uncarried);

}  // namespace report_server
