#pragma once
// Elements and attributes of an Office Open XML part found by their namespace and local name,
// whatever prefix a writer bound the namespace to ("x:row" and "row" alike).
#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace xls {

// The vocabularies the reader takes: each by its transitional and its strict namespace. An
// element in no namespace at all (a hand-written part) counts as one of any.
enum class Vocabulary : uint8_t { kSpreadsheet, kPackageRelationships, kRelationships };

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
  // Whether prefix ("" for the default namespace) stands, at node, for one of the vocabulary's
  // namespaces, or for none.
  bool InVocabulary(const pugi::xml_node& node, std::string_view prefix, Vocabulary vocabulary) const;

  // Whether prefix stands for one of the vocabulary's namespaces (or none) at node: declared on
  // it, else as at its parent, else (past the top of node's own tree, unless that is outer_'s)
  // as at outer_.
  bool Resolve(const pugi::xml_node& node, std::string_view prefix, Vocabulary vocabulary, bool inOuter = false) const;

  Vocabulary vocabulary_;
  pugi::xml_node outer_;
  bool declaresNone_;
  // The last answers of Resolve: the cells of a row and the values of a cell ask for their
  // parent's again and again, which would otherwise walk up to the root each time.
  struct Resolved {
    pugi::xml_node node;
    std::string prefix;
    Vocabulary vocabulary;
    bool in;
  };
  mutable Resolved resolved_[4];
  mutable size_t nextResolved_ = 0;
};

}  // namespace xls
