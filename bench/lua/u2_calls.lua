-- U2: a function of two arguments mixing them, its result kept in a local.
local function mix(x, y) return x * 3 + y end
local h, j = 7, 0
while j < 120000 do
    h = mix(h, j) % 999983
    j = j + 1
end
assert(h == 741786)
return 120000
