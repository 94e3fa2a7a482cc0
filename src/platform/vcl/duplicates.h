#pragma once
// What a sorted list does with a value it already holds.

namespace vcl {

enum class TDuplicates { dupIgnore, dupAccept, dupError };

}  // namespace vcl
