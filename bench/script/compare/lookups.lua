local t0 = os.clock()
local a = {}
for i = 0, 29999 do a[i] = "K" .. tostring(100000 + i * 3) end
local found = 0
for k = 1, 200000 do
  local key = "K" .. tostring(100000 + (k * 7) % 90000)
  local lo, hi = 0, 29999
  while lo <= hi do
    local mid = (lo + hi) // 2
    if a[mid] == key then found = found + 1; break end
    if a[mid] < key then lo = mid + 1 else hi = mid - 1 end
  end
end
print(string.format("%.4f", os.clock() - t0))
