-- B10: a list of 10,000 objects, two fields of each read and set on ten
-- passes (the list is 1-based here, 0-based in the script).
local items = {}
for j = 1, 10000 do items[j] = { a = 0, b = 0 } end
local i = 0
while i < 10000 do
    items[i + 1].a = i % 100
    items[i + 1].b = 0
    i = i + 1
end
local k = 0
while k < 10 do
    i = 0
    while i < 10000 do
        items[i + 1].b = items[i + 1].b + items[i + 1].a
        items[i + 1].a = items[i + 1].a + 1
        i = i + 1
    end
    k = k + 1
end
local s = 0
i = 0
while i < 10000 do
    s = s + items[i + 1].b
    i = i + 1
end
assert(s == 5400000)
return 100000
