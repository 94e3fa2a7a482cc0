local t0 = os.clock()
local a, seed = {}, 42
for i = 0, 29999 do seed = (seed * 1103515245 + 12345) % 2147483648; a[i] = {key = "K" .. tostring(seed % 1000000), n = i} end
local function sort(l, r)
  local i, j = l, r
  local pivot = a[(l + r) // 2].key
  repeat
    while a[i].key < pivot do i = i + 1 end
    while a[j].key > pivot do j = j - 1 end
    if i <= j then a[i], a[j] = a[j], a[i]; i = i + 1; j = j - 1 end
  until i > j
  if l < j then sort(l, j) end
  if i < r then sort(i, r) end
end
sort(0, 29999)
print(string.format("%.4f", os.clock() - t0))
