-- Runs one program file repeatedly and prints the processor nanoseconds per
-- iteration of the fastest run (the statistic script_bench --round prints).
local file, repeats = arg[1], tonumber(arg[2] or "5")
local chunk = assert(loadfile(file))
local best = math.huge
local iterations = 1
for _ = 1, repeats do
    local start = os.clock()
    iterations = chunk()
    local elapsed = os.clock() - start
    if elapsed < best then best = elapsed end
end
print(string.format("%.1f", best * 1e9 / iterations))
