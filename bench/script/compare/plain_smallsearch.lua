local t0 = os.clock()
local n = 0
for k = 1, 300000 do
  local s = "row" .. tostring(k) .. ";name" .. tostring(k % 97)
  if string.find(s, "9;", 1, true) then n = n + 1 end
  if string.find(s, "e5", 1, true) then n = n + 1 end
end
print(string.format("%.4f", os.clock() - t0))
