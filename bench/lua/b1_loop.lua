-- B1: a loop of arithmetic, a branch and an increment.
local s, i = 0, 0
while i < 1000000 do
    s = s + (i * 3) % 7
    if i % 2 == 0 then s = s - 1 end
    i = i + 1
end
assert(s == 2499997)
return 1000000
