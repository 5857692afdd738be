-- B5: a form's event handler: it reads fields of a row, compares them,
-- builds a text and sets two values; the loop changes one field before each
-- event and tests the text the handler set.
local row = { name = "Widget", qty = 3, price = 250, status = "open" }
local total, label = 0, ""
local function onChange()
    total = row.qty * row.price
    if row.status == "open" and total > 500 then
        label = row.name .. ": " .. row.status
    else
        label = row.name
    end
end
local s, i = 0, 0
while i < 100000 do
    row.qty = i % 10
    onChange()
    if string.find(label, "^Widget:") then s = s + 1 end
    i = i + 1
end
assert(s == 70000)
return 100000
