#pragma once
// The root of objects kept in VCL-style containers: a string list that owns its objects frees
// them through this virtual destructor.

namespace vcl {

class TObject {
 public:
  TObject() = default;
  virtual ~TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
};

}  // namespace vcl
