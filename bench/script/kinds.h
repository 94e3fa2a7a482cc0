#pragma once
// The four kinds of work the interpreter is measured on, as script texts. The same programs in
// Lua and Python lie in compare/ (for comparison runs by hand; see compare/run.sh).
namespace script_bench {

// Recursive calls: Fib(27), about 630,000 calls.
inline constexpr const char* kCalls =
    "function Fib(n: Integer): Integer;\n"
    "begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;\n"
    "var r: Integer;\n"
    "r := Fib(27);\n";

// Array work: a bubble sort of 3,000 pseudo-random integers (about 4.5 million comparisons).
inline constexpr const char* kArrays =
    "var a: array of Integer; i, j, t, n, seed: Integer;\n"
    "begin n := 3000; SetLength(a, n); seed := 42;\n"
    "  for i := 0 to n - 1 do begin seed := (seed * 1103515245 + 12345) mod 2147483648;"
    " a[i] := seed mod 100000; end;\n"
    "  for i := 0 to n - 2 do\n"
    "    for j := 0 to n - 2 - i do\n"
    "      if a[j] > a[j + 1] then begin t := a[j]; a[j] := a[j + 1]; a[j + 1] := t; end;\n"
    "end;\n";

// Float work: 1,000,000 loop steps of a multiply and an add.
inline constexpr const char* kFloats =
    "var x: Float; i: Integer;\n"
    "begin x := 0; for i := 1 to 1000000 do x := x * 0.5 + 1.25; end;\n";

// String appends: 200,000 one-character appends.
inline constexpr const char* kStrings =
    "var s: string; i: Integer;\n"
    "begin s := ''; for i := 1 to 200000 do s := s + 'x'; end;\n";

}  // namespace script_bench
