/*
 * Reads the lock document once, in the constructor, into operator objects that the lookups then
 * hand out as borrowed pointers. The GBK text is converted to UTF-8 for pugixml, and each name and
 * attribute is converted back before it is stored. The parser owns the operators, so the pointers
 * end with it.
 */
#include "model/defs/lock_parser.h"

#include <pugixml.hpp>

#include "core/exception.h"
#include "platform/text/encoding.h"

namespace tw::model {
namespace {

constexpr const char* kNoDocument = "无法生成xml文档对象！";

std::string Attr(const pugi::xml_node& node, const char* name) {
  // A missing attribute reads as an empty text, as pugixml gives "" for it.
  return text::Utf8ToGbk(node.attribute(name).value());
}

bool IsBlank(std::string_view text) {
  for (char c : text) {
    // The cast keeps GBK bytes of 0x80 and above from counting as negative, and so as blank, where
    // char is signed.
    if (static_cast<unsigned char>(c) > ' ') return false;
  }
  return true;
}

bool HasDoctype(const pugi::xml_document& doc) {
  for (const pugi::xml_node& node : doc.children()) {
    if (node.type() == pugi::node_doctype) return true;
  }
  return false;
}

}  // namespace

const TTaskLockInfo::TReportLockInfo* TTaskLockInfo::Item(int index) const {
  return index >= 0 && index < Count() ? &reports_[index] : nullptr;
}

TLockInfoTextParser::TLockInfoTextParser(std::string_view text) {
  // Returns before parsing because pugixml reports a text without any element as an error, which
  // would raise below.
  if (IsBlank(text)) return;
  const std::string utf8 = text::GbkToUtf8(text);
  pugi::xml_document doc;
  // The declaration is kept as a node so that it can be refused; pugixml itself never reads
  // external entities nor expands declared ones.
  const unsigned options = pugi::parse_default | pugi::parse_doctype;
  if (!doc.load_buffer(utf8.data(), utf8.size(), options, pugi::encoding_utf8) || HasDoctype(doc)) {
    throw core::Exception(kNoDocument);
  }
  const pugi::xml_node root = doc.document_element();
  // Well-formed XML with another root gives no operators and does not raise.
  if (std::string_view(root.name()) != "lockinfo") return;
  for (const pugi::xml_node& op : root.children("operator")) {
    auto lockOperator = std::make_unique<TLockOperator>();
    lockOperator->id = Attr(op, "id");
    lockOperator->name = Attr(op, "name");
    lockOperator->lockall = Attr(op, "lockall");
    for (const pugi::xml_node& report : op.children()) {
      // Text between the elements also comes as child nodes and names no report.
      if (report.type() != pugi::node_element) continue;
      lockOperator->taskLockInfo.Add({text::Utf8ToGbk(report.name()), Attr(report, "locked"),
                                      Attr(report, "lcells"), Attr(report, "unlcells")});
    }
    if (!lockOperator->id.empty() && !lockOperator->name.empty()) {
      operators_.push_back(std::move(lockOperator));
    }
  }
}

TLockInfoTextParser::~TLockInfoTextParser() = default;

const TLockOperator* TLockInfoTextParser::OperatorAt(int index) const {
  return index >= 0 && index < OperatorCount() ? operators_[index].get() : nullptr;
}

const TLockOperator* TLockInfoTextParser::FindOperator(std::string_view id) const {
  for (const auto& op : operators_) {
    // Ids match exactly, case included; of duplicates, the one earlier in the document is found.
    if (op->id == id) return op.get();
  }
  return nullptr;
}

}  // namespace tw::model
