#pragma once
// Reference-counted interfaces and the counted reference Ref<T> that holds them.
//
// An interface is an abstract class that derives *virtually* from IInterface, so that an object
// implementing several interfaces has one count. Ref<T> works with any T that has AddRef and
// Release: it takes a count when it starts holding an object and drops it when it lets go.
// A second version of an interface derives from the first and is reached with RefQuery, the
// checked query (empty when the object does not implement it).
#include <cstddef>
#include <type_traits>
#include <utility>

namespace tw::core {

class IInterface {
 public:
  // Both answer the new count.
  virtual int AddRef() = 0;
  virtual int Release() = 0;

 protected:
  virtual ~IInterface() = default;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT: an empty reference reads naturally as nullptr
  // Takes a count on p (a fresh counted object goes from 0 to 1).
  explicit Ref(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  Ref(const Ref& other) : Ref(other.p_) {}
  Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}  // NOLINT: upcast
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(Ref<U>&& other) noexcept : p_(other.detach()) {}  // NOLINT: upcast
  ~Ref() { reset(); }

  Ref& operator=(const Ref& other) {
    Ref(other).swap(*this);
    return *this;
  }
  Ref& operator=(Ref&& other) noexcept {
    Ref(std::move(other)).swap(*this);
    return *this;
  }
  Ref& operator=(std::nullptr_t) {
    reset();
    return *this;
  }

  // Holds p without taking a count (the caller hands over one it owns).
  static Ref Adopt(T* p) {
    Ref r;
    r.p_ = p;
    return r;
  }
  // Lets go without dropping the count; the caller owns it.
  T* detach() { return std::exchange(p_, nullptr); }
  void reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  void swap(Ref& other) noexcept { std::swap(p_, other.p_); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

  template <class U>
  bool operator==(const Ref<U>& other) const {
    return p_ == other.get();
  }
  bool operator==(std::nullptr_t) const { return p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

// A new counted object held by a reference.
template <class T, class... Args>
Ref<T> MakeRef(Args&&... args) {
  return Ref<T>(new T(std::forward<Args>(args)...));
}

// The checked query: the same object as a U when it implements U, else an empty reference.
template <class U, class T>
Ref<U> RefQuery(const Ref<T>& r) {
  return Ref<U>(dynamic_cast<U*>(r.get()));
}
template <class U, class T>
Ref<U> RefQuery(T* p) {
  return Ref<U>(dynamic_cast<U*>(p));
}

}  // namespace tw::core
