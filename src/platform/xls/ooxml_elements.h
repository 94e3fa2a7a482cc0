#pragma once
// Elements and attributes of an Office Open XML part found by their namespace and local name,
// whatever prefix a writer bound the namespace to ("x:row" and "row" alike).
#include <pugixml.hpp>

#include <cstdint>
#include <string_view>

namespace xls {

// The vocabularies the reader takes: each by its transitional and its strict namespace. An
// element in no namespace at all (a hand-written part) counts as one of any.
enum class Vocabulary : uint8_t { kSpreadsheet, kPackageRelationships, kRelationships };

// Whether a namespace (its URI; "" for none) is one of the vocabulary's, or none.
bool InVocabulary(std::string_view uri, Vocabulary vocabulary);

// The elements of one tree (a part, or a run of a part's rows); their answers hold for that
// tree only, and it must outlive them.
class OoxmlElements {
 public:
  // outer: where the namespaces of a fragment's elements are looked up when the fragment itself
  // does not declare them (the element a run of a part was cut out of); none for a whole part.
  // declaresNone: no element of the fragment declares a namespace (its text holds no "xmlns"),
  // so that each is in outer's namespaces without a look at its own attributes.
  explicit OoxmlElements(Vocabulary vocabulary, pugi::xml_node outer = {}, bool declaresNone = false)
      : vocabulary_(vocabulary), outer_(outer), declaresNone_(declaresNone && outer) {}

  // Whether node is the element of that local name in the vocabulary.
  bool Is(const pugi::xml_node& node, std::string_view local) const;
  // The first such child of parent; an empty node when there is none.
  pugi::xml_node Child(const pugi::xml_node& parent, std::string_view local) const;

  // Such children of parent, for a range-for.
  class Range {
   public:
    class Iterator {
     public:
      Iterator(const OoxmlElements* names, pugi::xml_node node, std::string_view local)
          : names_(names), node_(node), local_(local) {}
      pugi::xml_node operator*() const { return node_; }
      Iterator& operator++() {
        node_ = names_->Next(node_.next_sibling(), local_);
        return *this;
      }
      bool operator!=(const Iterator& other) const { return node_ != other.node_; }

     private:
      const OoxmlElements* names_;
      pugi::xml_node node_;
      std::string_view local_;
    };
    Range(const OoxmlElements* names, const pugi::xml_node& parent, std::string_view local)
        : first_(names, names->Child(parent, local), local), end_(names, {}, local) {}
    Iterator begin() const { return first_; }
    Iterator end() const { return end_; }

   private:
    Iterator first_, end_;
  };
  Range Children(const pugi::xml_node& parent, std::string_view local) const { return Range(this, parent, local); }

  // The attribute of that local name in the relationships vocabulary ("r:id", whatever the
  // prefix); an empty attribute when the element has none.
  pugi::xml_attribute RelationshipAttribute(const pugi::xml_node& node, std::string_view local) const;

 private:
  // node or the first sibling after it that is the element local.
  pugi::xml_node Next(pugi::xml_node node, std::string_view local) const;
  // Whether prefix ("" for the default namespace) stands at node for one of the vocabulary's
  // namespaces, or for none: as node declares it, else as in its parent's scope.
  bool Resolve(const pugi::xml_node& node, std::string_view prefix, Vocabulary vocabulary) const;
  // The same for the children of scope that declare nothing themselves: as scope declares it,
  // else as its parent; past the top of a fragment's tree as at outer_, past the top of a
  // whole part's as none. Found once per scope and prefix: the cells of a row ask for the row.
  bool InScope(const pugi::xml_node& scope, std::string_view prefix, Vocabulary vocabulary) const;

  Vocabulary vocabulary_;
  pugi::xml_node outer_;
  bool declaresNone_;
  // The last scopes' answers; prefix points into the tree's names.
  struct Answer {
    pugi::xml_node scope{};
    std::string_view prefix{};
    Vocabulary vocabulary = Vocabulary::kSpreadsheet;
    bool in = false;
  };
  mutable Answer answers_[4] = {};
  mutable uint8_t nextAnswer_ = 0;
  // Of a fragment that declares nothing: whether its elements without a prefix are the
  // vocabulary's (1) or not (0); -1 before the first is asked about.
  mutable int8_t outerDefault_ = -1;
};

}  // namespace xls
