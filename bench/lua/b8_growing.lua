-- B8: a text grown by one character at a time.
local t, i = "", 0
while i < 100000 do
    t = t .. "x"
    i = i + 1
end
assert(#t == 100000)
return 100000
