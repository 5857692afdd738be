-- B7: a loop whose sum leaves the 32-bit range, kept as a float sum.
local d, i = 0.0, 0
while i < 1000000 do
    d = d + i * 1.5
    i = i + 1
end
assert(d == 749999250000.0)
return 1000000
