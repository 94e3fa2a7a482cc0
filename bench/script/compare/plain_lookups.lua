local t0 = os.clock()
local a = {}
for i = 0, 29999 do a[i] = "K" .. tostring(100000 + i * 3) end
local function find(list, n, key)
  local lo, hi = 0, n - 1
  while lo <= hi do
    local mid = (lo + hi) // 2
    if list[mid] == key then return mid end
    if list[mid] < key then lo = mid + 1 else hi = mid - 1 end
  end
  return -1
end
local found = 0
for k = 1, 200000 do
  if find(a, 30000, "K" .. tostring(100000 + (k * 7) % 90000)) >= 0 then found = found + 1 end
end
print(string.format("%.4f", os.clock() - t0))
