local x = 0.0
for i = 1, 1000000 do x = x * 0.5 + 1.25 end
