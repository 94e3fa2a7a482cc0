local t0 = os.clock()
local a, seed = {}, 42
for i = 0, 29999 do a[i] = {key = "", n = 0} end
for i = 0, 29999 do seed = (seed * 1103515245 + 12345) % 2147483648; a[i].key = "K" .. tostring(seed % 1000000); a[i].n = i end
local function less(x, y) return x.key < y.key or (x.key == y.key and x.n < y.n) end
local function sort(l, r)
  local i, j = l, r
  local pivot = a[(l + r) // 2]
  repeat
    while less(a[i], pivot) do i = i + 1 end
    while less(pivot, a[j]) do j = j - 1 end
    if i <= j then a[i], a[j] = a[j], a[i]; i = i + 1; j = j - 1 end
  until i > j
  if l < j then sort(l, j) end
  if i < r then sort(i, r) end
end
sort(0, 29999)
print(string.format("%.4f", os.clock() - t0))
