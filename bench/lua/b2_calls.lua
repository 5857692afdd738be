-- B2: a two-argument function called in a loop.
local function add(a, b) return a + b end
local s, i = 0, 0
while i < 100000 do
    s = add(s, i) % 1000003
    i = i + 1
end
return 100000
