#include "package_records.h"

#include "core/exception.h"
#include "core/text_loader.h"
#include "server/packages/data_package_format.h"
#include "store.h"

namespace report_server {

std::vector<std::string> PackageUnits(std::string_view package) {
  std::vector<std::string> units{PackageHeadUnit(std::string(package.substr(0, 4096)))};
  using tw::core::TTextLoader;
  try {
    tw::server::TPackageText text(package);
    tw::server::TDataPackageHead head;
    tw::server::ReadPackageHead(text, &head);
    const std::string inflated = head.zip ? tw::server::InflatePackageBytes(text.Rest()) : std::string();
    // Every record line anywhere in the body: a merger copies the data block whole, and a
    // loader of the merged package reads each of its lines.
    tw::server::TPackageText body(head.zip ? std::string_view(inflated) : text.Rest());
    for (std::string line; body.ReadLine(&line);)
      if (TTextLoader::IsTag(line, "<user>"))
        units.push_back(TTextLoader::GetAttr(TTextLoader::GetTagBody(line), "id", ""));
  } catch (const tw::core::Exception&) {
  }
  return units;
}

}  // namespace report_server
