-- U11: an if nested in the else of another in a loop, its bound tested
-- with ==.
local tot, n = 0, 0
while n ~= 900000 do
    tot = tot + (n % 13) * 2
    if n % 4 == 3 then
        tot = tot - 3
    else
        if n % 4 == 1 then tot = tot + 1 end
    end
    n = n + 1
end
assert(tot % 1000003 == 349940)
return 900000
