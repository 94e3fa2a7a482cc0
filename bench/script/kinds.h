#pragma once
// The four kinds of work the interpreter is measured on, as script texts. The same programs in
// Lua and Python lie in compare/ (see compare/run.sh; the bench runs the Lua ones it names).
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

// Text scanning over a 206 KB string: a character walk with Copy, then a token walk with
// Pos from an offset and Copy (what import scripts do with a file read whole).
inline constexpr const char* kPosCopy =
    "var s, t: string; i, p, q, n, m: Integer;\n"
    "begin s := ''; for i := 1 to 20600 do s := s + 'abcdefghi,';\n"
    "  n := 0; for i := 1 to Length(s) do if Copy(s, i, 1) = ',' then n := n + 1;\n"
    "  m := 0; p := 1; q := Pos(',', s, p);\n"
    "  while q > 0 do begin t := Copy(s, p, q - p); m := m + Length(t); p := q + 1; q := Pos(',', s, p); end;\n"
    "end;\n";

// The end of both record sorts: the swap and the recursion, then the array filled and sorted.
#define RECORD_SORT_END \
    "    if i <= j then begin t := a[i]; a[i] := a[j]; a[j] := t; i := i + 1; j := j - 1; end;\n" \
    "  until i > j;\n" \
    "  if l < j then Sort(l, j); if i < r then Sort(i, r);\n" \
    "end;\n" \
    "begin SetLength(a, 30000); seed := 42;\n" \
    "  for i := 0 to 29999 do begin seed := (seed * 1103515245 + 12345) mod 2147483648;\n" \
    "    a[i].Key := 'K' + IntToStr(seed mod 1000000); a[i].N := i; end;\n" \
    "  Sort(0, 29999);\n" \
    "end;\n"

// A quicksort of 30,000 records by a string key.
inline constexpr const char* kRecordSort =
    "type TItem = record Key: string; N: Integer; end;\n"
    "var a: array of TItem; i, seed: Integer;\n"
    "procedure Sort(l, r: Integer);\n"
    "var i, j: Integer; pivot: string; t: TItem;\n"
    "begin i := l; j := r; pivot := a[(l + r) div 2].Key;\n"
    "  repeat\n"
    "    while a[i].Key < pivot do i := i + 1;\n"
    "    while a[j].Key > pivot do j := j - 1;\n"
    RECORD_SORT_END;

// 200,000 binary searches in a sorted list of 30,000 strings.
inline constexpr const char* kSortedLookups =
    "var a: array of string; i, k, lo, hi, mid, found: Integer; key: string;\n"
    "begin SetLength(a, 30000); for i := 0 to 29999 do a[i] := 'K' + IntToStr(100000 + i * 3);\n"
    "  found := 0;\n"
    "  for k := 1 to 200000 do begin\n"
    "    key := 'K' + IntToStr(100000 + (k * 7) mod 90000);\n"
    "    lo := 0; hi := 29999;\n"
    "    while lo <= hi do begin mid := (lo + hi) div 2;\n"
    "      if a[mid] = key then begin found := found + 1; break; end;\n"
    "      if a[mid] < key then lo := mid + 1 else hi := mid - 1; end;\n"
    "  end;\n"
    "end;\n";

// The same three jobs written the plain way: records compared by a function taking them as
// const, the list searched by a function taking it and the key as const, and a search for a
// short text in many short strings. Their Lua peers are compare/plain_*.lua.
inline constexpr const char* kPlainRecordSort =
    "type TItem = record Key: string; N: Integer; end;\n"
    "var a: array of TItem; i, seed: Integer;\n"
    "function Less(const x, y: TItem): Boolean;\n"
    "begin Result := (x.Key < y.Key) or ((x.Key = y.Key) and (x.N < y.N)); end;\n"
    "procedure Sort(l, r: Integer);\n"
    "var i, j: Integer; pivot, t: TItem;\n"
    "begin i := l; j := r; pivot := a[(l + r) div 2];\n"
    "  repeat\n"
    "    while Less(a[i], pivot) do i := i + 1;\n"
    "    while Less(pivot, a[j]) do j := j - 1;\n"
    RECORD_SORT_END;

inline constexpr const char* kPlainSortedLookups =
    "var a: array of string; i, k, found: Integer;\n"
    "function Find(const list: array of string; const key: string): Integer;\n"
    "var lo, hi, mid: Integer;\n"
    "begin Result := -1; lo := 0; hi := Length(list) - 1;\n"
    "  while lo <= hi do begin mid := (lo + hi) div 2;\n"
    "    if list[mid] = key then begin Result := mid; Exit; end;\n"
    "    if list[mid] < key then lo := mid + 1 else hi := mid - 1; end;\n"
    "end;\n"
    "begin SetLength(a, 30000); for i := 0 to 29999 do a[i] := 'K' + IntToStr(100000 + i * 3);\n"
    "  found := 0;\n"
    "  for k := 1 to 200000 do\n"
    "    if Find(a, 'K' + IntToStr(100000 + (k * 7) mod 90000)) >= 0 then found := found + 1;\n"
    "end;\n";

inline constexpr const char* kPlainSmallSearch =
    "var s: string; k, n: Integer;\n"
    "begin n := 0;\n"
    "  for k := 1 to 300000 do begin s := 'row' + IntToStr(k) + ';name' + IntToStr(k mod 97);\n"
    "    if Pos('9;', s) > 0 then n := n + 1;\n"
    "    if Pos('e5', s) > 0 then n := n + 1; end;\n"
    "end;\n";

#undef RECORD_SORT_END

}  // namespace script_bench
