-- U4: recursion with three locals, an if nested in an else and an if chain.
local function count(depth)
    local a, b, res
    if depth < 2 then
        res = 1
    else
        a = count(depth - 1)
        b = count(depth - 2)
        if depth % 3 == 0 then
            res = a + b + 1
        else
            if a > b then res = a + b else res = b end
        end
    end
    return res
end
assert(count(19) == 6271)
return 1
