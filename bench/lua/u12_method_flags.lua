-- U12: a method of two arguments whose if joins two comparisons with and.
local Meter = {}
Meter.__index = Meter
function Meter.new() return setmetatable({ count = 0, peak = 0 }, Meter) end
function Meter:record(v, limit)
    self.count = self.count + 1
    if v > self.peak and v < limit then self.peak = v end
    return self.count % 7 + self.peak
end
local gauge = Meter.new()
local z, e = 0, 0
while e < 100000 do
    z = (z + gauge:record(e * 7 % 1000, 900)) % 1000003
    e = e + 1
end
assert(z == 140696)
return 100000
