-- U1: the loop of B1 written apart: other names, bound and branch.
local acc, step = 0, 1
while step <= 800000 do
    acc = acc + (step * 5) % 11
    if step % 3 == 1 then acc = acc - 2 end
    step = step + 1
end
local s = acc % 1000003
assert(s == 466661)
return 800000
