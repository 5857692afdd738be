-- U13: a function called in the condition of an if.
local function sq(v) return (v % 1000) * (v % 1000) % 17 end
local hits, c = 0, 0
while c < 150000 do
    if sq(c) > 8 then hits = hits + 1 end
    c = c + 1
end
assert(hits == 70650)
return 150000
