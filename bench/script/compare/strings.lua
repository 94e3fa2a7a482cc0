local t0 = os.clock()
-- Lua strings are immutable: the idiomatic append is a table of pieces joined once.
local t = {}
for i = 1, 200000 do t[#t + 1] = "x" end
local s = table.concat(t)
print(string.format("%.4f", os.clock() - t0))
