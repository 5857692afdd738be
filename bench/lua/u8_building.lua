-- U8: a text built in a while with an index, a branch choosing the piece.
local text, pos = "", 0
while pos < 60000 do
    if pos % 2 == 0 then text = text .. "a" else text = text .. "bc" end
    pos = pos + 1
end
assert(#text == 90000)
return 60000
