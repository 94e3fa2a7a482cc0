#pragma once
// A text that most of its owners leave empty: a single pointer until it holds something, so
// that the cells of a big task, which keep one each, stay small.
#include <memory>
#include <string>

namespace tw::model {

class TRareText {
 public:
  TRareText() = default;
  TRareText(const TRareText& other) { *this = other.get(); }
  TRareText& operator=(const TRareText& other) {
    if (this != &other) *this = other.get();
    return *this;
  }
  TRareText(TRareText&&) noexcept = default;
  TRareText& operator=(TRareText&&) noexcept = default;

  // An empty text frees what the last one took.
  TRareText& operator=(std::string text) {
    if (text.empty()) Text_.reset();
    else if (Text_) *Text_ = std::move(text);
    else Text_ = std::make_unique<std::string>(std::move(text));
    return *this;
  }

  const std::string& get() const { return Text_ ? *Text_ : Empty(); }
  operator const std::string&() const { return get(); }
  bool empty() const { return !Text_; }

 private:
  static const std::string& Empty() {
    static const std::string kEmpty;
    return kEmpty;
  }
  std::unique_ptr<std::string> Text_;
};

}  // namespace tw::model
