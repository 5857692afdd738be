-- B3: string concatenation and a pattern test.
local s, i = 0, 0
local ab, cd = "ab", "cd"
while i < 100000 do
    local t = ab .. cd
    if string.find(t, "^ab") then s = s + 1 end
    i = i + 1
end
assert(s == 100000)
return 100000
