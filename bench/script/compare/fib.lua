local t0 = os.clock()
local function fib(n) if n < 2 then return n else return fib(n - 1) + fib(n - 2) end end
local r = fib(27)
print(string.format("%.4f", os.clock() - t0))
