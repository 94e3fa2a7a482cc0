local t0 = os.clock()
local n, seed, a = 3000, 42, {}
for i = 0, n - 1 do seed = (seed * 1103515245 + 12345) % 2147483648; a[i] = seed % 100000 end
for i = 0, n - 2 do
  for j = 0, n - 2 - i do
    if a[j] > a[j + 1] then local t = a[j]; a[j] = a[j + 1]; a[j + 1] = t end
  end
end
print(string.format("%.4f", os.clock() - t0))
