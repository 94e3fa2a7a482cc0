#include "platform/xls/ooxml_elements.h"

#include <cstring>
#include <iterator>
#include <string>

namespace xls {
namespace {

struct Namespaces {
  const char* transitional;
  const char* strict;
};

// By Vocabulary.
constexpr Namespaces kNamespaces[] = {
    {"http://schemas.openxmlformats.org/spreadsheetml/2006/main", "http://purl.oclc.org/ooxml/spreadsheetml/main"},
    {"http://schemas.openxmlformats.org/package/2006/relationships",
     "http://schemas.openxmlformats.org/package/2006/relationships"},
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships",
     "http://purl.oclc.org/ooxml/officeDocument/relationships"}};

// A qualified name's prefix ("" for none) and local name.
void SplitName(const char* name, std::string_view* prefix, std::string_view* local) {
  const char* colon = std::strchr(name, ':');
  *prefix = colon != nullptr ? std::string_view(name, static_cast<size_t>(colon - name)) : std::string_view();
  *local = colon != nullptr ? std::string_view(colon + 1) : std::string_view(name);
}

// The namespace the element itself declares for prefix; nullptr when it declares none.
const char* DeclaredOn(const pugi::xml_node& node, std::string_view prefix) {
  for (pugi::xml_attribute a : node.attributes()) {
    const char* name = a.name();
    if (std::strncmp(name, "xmlns", 5) != 0) continue;
    if (prefix.empty() ? name[5] == '\0' : name[5] == ':' && std::string_view(name + 6) == prefix) return a.value();
  }
  return nullptr;
}

}  // namespace

bool OoxmlElements::InVocabulary(const pugi::xml_node& node, std::string_view prefix, Vocabulary vocabulary) const {
  return Resolve(node, prefix, vocabulary);
}

bool OoxmlElements::Resolve(const pugi::xml_node& node, std::string_view prefix, Vocabulary vocabulary,
                            bool inOuter) const {
  if (node.type() != pugi::node_element) return outer_ && !inOuter ? Resolve(outer_, prefix, vocabulary, true) : true;
  if (const char* uri = DeclaredOn(node, prefix)) {
    if (*uri == '\0') return true;
    const Namespaces& names = kNamespaces[static_cast<size_t>(vocabulary)];
    return std::strcmp(uri, names.transitional) == 0 || std::strcmp(uri, names.strict) == 0;
  }
  for (const Resolved& r : resolved_)
    if (r.node == node && r.vocabulary == vocabulary && r.prefix == prefix) return r.in;
  const pugi::xml_node parent = node.parent();
  const bool in = parent ? Resolve(parent, prefix, vocabulary, inOuter)
                         : outer_ && !inOuter ? Resolve(outer_, prefix, vocabulary, true) : true;
  resolved_[nextResolved_] = {node, std::string(prefix), vocabulary, in};
  nextResolved_ = (nextResolved_ + 1) % std::size(resolved_);
  return in;
}

bool OoxmlElements::Is(const pugi::xml_node& node, std::string_view local) const {
  if (node.type() != pugi::node_element) return false;
  std::string_view prefix, name;
  SplitName(node.name(), &prefix, &name);
  return name == local && (declaresNone_ ? Resolve(outer_, prefix, vocabulary_, true) : InVocabulary(node, prefix, vocabulary_));
}

pugi::xml_node OoxmlElements::Next(pugi::xml_node node, std::string_view local) const {
  while (node && !Is(node, local)) node = node.next_sibling();
  return node;
}

pugi::xml_node OoxmlElements::Child(const pugi::xml_node& parent, std::string_view local) const {
  return Next(parent.first_child(), local);
}

pugi::xml_attribute OoxmlElements::RelationshipAttribute(const pugi::xml_node& node, std::string_view local) const {
  for (pugi::xml_attribute a : node.attributes()) {
    std::string_view prefix, name;
    SplitName(a.name(), &prefix, &name);
    // An attribute without a prefix is in no namespace, whatever the default one.
    if (!prefix.empty() && prefix != "xmlns" && name == local &&
        InVocabulary(node, prefix, Vocabulary::kRelationships))
      return a;
  }
  return {};
}

}  // namespace xls
