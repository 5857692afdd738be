-- U14: a float past the 32-bit range stepped and compared in an if with an
-- else, under an integer counter.
local big, tally, e = 5000000000.0, 0.0, 0
while e < 400000 do
    big = big + 3
    if big > 5000600000.0 then tally = tally + 2 else tally = tally + 1 end
    e = e + 1
end
assert(tally == 600000)
return 400000
