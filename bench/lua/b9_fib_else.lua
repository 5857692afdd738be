-- B9: recursive Fibonacci with a local variable, an else branch and one
-- return at the end.
local function fib(n)
    local r
    if n < 2 then r = n else r = fib(n - 1) + fib(n - 2) end
    return r
end
assert(fib(18) == 2584)
return 1
