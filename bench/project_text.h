#pragma once
// The generated project text of the parse benchmarks, its schema, and the
// same data as a Lua text of the same shape (nested table constructors with
// the same strings, numbers and expressions), so that the reader's speed can
// be set against a compiler front end's on one input.
#include <cstdint>
#include <cstdio>

#include "core/defs/property_def.h"

namespace bench {

inline XiResProperty Simple(const char* name, XiResKeywordId id, XiResPropertyKind kind,
                            bool repeatable = false) {
    auto p = XiMake<XiResPropertyImp>(XiString(name), id, kind);
    p->SetRepeatable(repeatable);
    return XiResProperty(p);
}

// Project { Window { Title Width Height Visible Form { Name Caption Left Top Visible Expr } }
//           Actions { Statement } }
inline XiResProperty MakeSchema() {
    auto form = XiMake<XiResCompositePropertyImp>(XiString("Form"), 110);
    form->SetRepeatable(true);
    form->AddProperty(Simple("Name", 111, kXiKindName), 0);
    form->AddProperty(Simple("Caption", 112, kXiKindString), 0);
    form->AddProperty(Simple("Left", 113, kXiKindInteger), 0);
    form->AddProperty(Simple("Top", 114, kXiKindLong), 0);
    form->AddProperty(Simple("Visible", 115, kXiKindBoolean), 0);
    form->AddProperty(Simple("Value", 116, kXiKindExpression), 0);
    auto window = XiMake<XiResCompositePropertyImp>(XiString("Window"), 100);
    window->SetRepeatable(true);
    window->AddProperty(Simple("Title", 101, kXiKindString), 0);
    window->AddProperty(Simple("Width", 102, kXiKindInteger), 0);
    window->AddProperty(Simple("Height", 103, kXiKindInteger), 0);
    window->AddProperty(XiResProperty(form), 0);
    auto actions = XiMake<XiResCompositePropertyImp>(XiString("Actions"), 1043);
    actions->SetRepeatable(true);
    actions->AddProperty(Simple("Statement", 1045, kXiKindExpression, true), 0);
    auto root = XiMake<XiResCompositePropertyImp>(XiString("Project"), -1);
    root->AddProperty(XiResProperty(window), 0);
    root->AddProperty(XiResProperty(actions), 0);
    return XiResProperty(root);
}

// Writes windows until the file holds at least the given bytes; answers its size.
inline int64_t WriteProjectText(FILE* f, int64_t bytes) {
    std::fputs("// Generated project\n#define BASE 100\n#define WIDE(x) ((x) * 2 + BASE)\n", f);
    int64_t size = std::ftell(f);
    for (int w = 0; size < bytes; ++w) {
        std::fprintf(f, "Window {\n  Title(\"Window %d\")\n  Width(WIDE(%d))\n  Height(%d + 40)\n", w, w % 97,
                     w % 300);
        for (int i = 0; i < 8; ++i)
            std::fprintf(
                f,
                "  Form {\n    Name(Field%d_%d)\n    Caption(\"Field %d of window %d\")\n"
                "    Left(%d * 8) Top(%d)\n    Visible(TRUE)\n"
                "    Value(Customer.Balance * %d.5 + (Order.Total - Discount) / 3 > Limit && !Closed)\n"
                "  }\n",
                i, w, i, w, i, 40000 + i * 20, i + 1);
        std::fprintf(f,
                     "}\nActions {\n  Assign{ Target(Total%d) Value(Price * Quantity - Rebate * 0.05) }\n"
                     "  Message{ Text(\"Saved \" + Name) Level(2) }\n}\n",
                     w);
        size = std::ftell(f);
    }
    return size;
}

// The same windows in Lua: one call with a table constructor per window and
// per action list, so that `luac -p` parses the same strings, numbers and
// expressions in the same nesting. Answers the size.
inline int64_t WriteLuaText(FILE* f, int64_t bytes) {
    std::fputs("-- Generated project\nlocal BASE = 100\nlocal function WIDE(x) return (x) * 2 + BASE end\n",
               f);
    int64_t size = std::ftell(f);
    for (int w = 0; size < bytes; ++w) {
        std::fprintf(f, "Window {\n  Title = \"Window %d\",\n  Width = WIDE(%d),\n  Height = %d + 40,\n", w,
                     w % 97, w % 300);
        for (int i = 0; i < 8; ++i)
            std::fprintf(
                f,
                "  Form {\n    Name = Field%d_%d,\n    Caption = \"Field %d of window %d\",\n"
                "    Left = %d * 8, Top = %d,\n    Visible = true,\n"
                "    Value = Customer.Balance * %d.5 + (Order.Total - Discount) / 3 > Limit and not Closed\n"
                "  },\n",
                i, w, i, w, i, 40000 + i * 20, i + 1);
        std::fprintf(f,
                     "}\nActions {\n  Assign{ Target = Total%d, Value = Price * Quantity - Rebate * 0.05 },\n"
                     "  Message{ Text = \"Saved \" .. Name, Level = 2 }\n}\n",
                     w);
        size = std::ftell(f);
    }
    return size;
}

} // namespace bench
