local t0 = os.clock()
local t = {}
for i = 1, 20600 do t[#t + 1] = "abcdefghi," end
local s = table.concat(t)
local n = 0
for i = 1, #s do if s:sub(i, i) == "," then n = n + 1 end end
local m, p = 0, 1
local q = string.find(s, ",", p, true)
while q do local tok = s:sub(p, q - 1); m = m + #tok; p = q + 1; q = string.find(s, ",", p, true) end
print(string.format("%.4f", os.clock() - t0))
