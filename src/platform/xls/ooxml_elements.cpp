/*
 * Decides whether an XML element or attribute belongs to a wanted OOXML vocabulary, whatever
 * prefix the document binds to it. A name is first compared by its local part; only a match leads
 * to the search for the prefix's declaration, from the node outwards through its ancestors and
 * then on through outer_. Answers for enclosing scopes are kept in answers_, so siblings share one
 * climb. With declaresNone_ set, the node and its ancestors are not searched at all and the lookup
 * starts at outer_.
 */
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
    if (name[0] != 'x' || std::strncmp(name, "xmlns", 5) != 0) continue;
    // For prefix "r" only "xmlns:r" matches; for the empty prefix only a bare "xmlns" does.
    if (prefix.empty() ? name[5] == '\0' : name[5] == ':' && std::string_view(name + 6) == prefix) return a.value();
  }
  return nullptr;
}

}  // namespace

bool InVocabulary(std::string_view uri, Vocabulary vocabulary) {
  const Namespaces& names = kNamespaces[static_cast<size_t>(vocabulary)];
  // An empty URI is accepted too, so elements under xmlns="" still match.
  return uri.empty() || uri == names.transitional || uri == names.strict;
}

bool OoxmlElements::Resolve(const pugi::xml_node& node, std::string_view prefix, Vocabulary vocabulary) const {
  if (declaresNone_) return InScope(outer_, prefix, vocabulary);
  if (const char* uri = DeclaredOn(node, prefix)) return InVocabulary(uri, vocabulary);
  return InScope(node.parent(), prefix, vocabulary);
}

bool OoxmlElements::InScope(const pugi::xml_node& scope, std::string_view prefix, Vocabulary vocabulary) const {
  for (const Answer& a : answers_)
    if (a.scope == scope && a.vocabulary == vocabulary && a.prefix == prefix) return a.in;
  // Stays true when no scope declares the prefix, so a document without namespaces is still read.
  bool in = true;
  // Past the top element the climb goes on at outer_; the root comparison ends it once outer_'s
  // own document is reached, which would otherwise recurse forever.
  if (scope.type() == pugi::node_element) {
    const char* uri = DeclaredOn(scope, prefix);
    in = uri != nullptr ? InVocabulary(uri, vocabulary) : InScope(scope.parent(), prefix, vocabulary);
  } else if (outer_ && scope != outer_.root()) {
    in = InScope(outer_, prefix, vocabulary);
  }
  answers_[nextAnswer_] = {scope, prefix, vocabulary, in};
  // The slots are reused in turn, the oldest answer overwritten first.
  nextAnswer_ = static_cast<uint8_t>((nextAnswer_ + 1) % std::size(answers_));
  return in;
}

bool OoxmlElements::Is(const pugi::xml_node& node, std::string_view local) const {
  if (node.type() != pugi::node_element) return false;
  // Equality over local.size() characters alone would take "col" for "c"; the terminator check
  // rules that out.
  const char* name = node.name();
  // Most elements carry no prefix: their name is the local name alone.
  if (std::strncmp(name, local.data(), local.size()) == 0 && name[local.size()] == '\0') {
    if (!declaresNone_) return Resolve(node, {}, vocabulary_);
    // Negative means not asked yet; the answer is the same for every unprefixed element here, so
    // one lookup serves them all.
    if (outerDefault_ < 0) outerDefault_ = InScope(outer_, {}, vocabulary_) ? 1 : 0;
    return outerDefault_ == 1;
  }
  std::string_view prefix, unprefixed;
  SplitName(name, &prefix, &unprefixed);
  return !prefix.empty() && unprefixed == local && Resolve(node, prefix, vocabulary_);
}

// The node passed in is tested itself, so a loop must pass next_sibling() to move on.
pugi::xml_node OoxmlElements::Next(pugi::xml_node node, std::string_view local) const {
  while (node && !Is(node, local)) node = node.next_sibling();
  return node;
}

pugi::xml_node OoxmlElements::Child(const pugi::xml_node& parent, std::string_view local) const {
  return Next(parent.first_child(), local);
}

pugi::xml_attribute OoxmlElements::RelationshipAttribute(const pugi::xml_node& node, std::string_view local) const {
  // A declaration such as xmlns:id also splits into a prefix and "id", hence the "xmlns"
  // exclusion.
  for (pugi::xml_attribute a : node.attributes()) {
    std::string_view prefix, name;
    SplitName(a.name(), &prefix, &name);
    // An attribute without a prefix is in no namespace, whatever the default one.
    if (!prefix.empty() && prefix != "xmlns" && name == local &&
        Resolve(node, prefix, Vocabulary::kRelationships))
      return a;
  }
  return {};
}

}  // namespace xls
