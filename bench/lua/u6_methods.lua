-- U6: a method of another class, its argument and result used in a sum.
local Account = {}
Account.__index = Account
function Account.new() return setmetatable({ balance = 100 }, Account) end
function Account:deposit(amount)
    self.balance = self.balance + amount
    return self.balance % 1000
end
local acct = Account.new()
local q, r = 0, 0
while q < 90000 do
    r = r + acct:deposit(q % 5)
    q = q + 1
end
assert(r % 1000003 == 729868)
return 90000
