local t0 = os.clock()
local x = 0.0
for i = 1, 1000000 do x = x * 0.5 + 1.25 end
print(string.format("%.4f", os.clock() - t0))
