-- U10: an array of 5,000 objects of another shape, updated on 20 passes
-- (1-based here, 0-based in the script).
local cells = {}
for j = 1, 5000 do cells[j] = { v = 0, w = 0 } end
local p = 0
while p < 5000 do
    cells[p + 1].v = p % 37
    p = p + 1
end
local pass = 0
while pass < 20 do
    p = 0
    while p < 5000 do
        cells[p + 1].w = cells[p + 1].w + cells[p + 1].v * 2
        cells[p + 1].v = cells[p + 1].v + 1
        p = p + 1
    end
    pass = pass + 1
end
local s = 0
p = 0
while p < 5000 do
    s = s + cells[p + 1].w
    p = p + 1
end
assert(s == 5496800)
return 100000
