-- U7: a float counter that starts past the 32-bit range, and a float sum.
local x, sum = 3000000000.0, 0.0
while x < 3000400000.0 do
    sum = sum + x / 4
    x = x + 1
end
assert((sum - 300000000000000) / 1000 == 19999950.0)
return 400000
