-- B6: a method of a class instance called in a loop.
local Counter = {}
Counter.__index = Counter
function Counter.new() return setmetatable({ n = 0 }, Counter) end
function Counter:add(x)
    self.n = self.n + x
    return self.n
end
local c = Counter.new()
local s, i = 0, 0
while i < 100000 do
    s = c:add(i % 7) % 1000003
    i = i + 1
end
assert(s == 299995)
return 100000
