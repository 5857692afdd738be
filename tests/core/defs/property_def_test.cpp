/*
 * Checks property definitions in two ways: built by hand through AddProperty, AddInclude and
 * AddKeyword, and read from definition nodes. A composite numbers its children with ordinals,
 * finds them by id or by name without regard to case, and reaches the properties of included
 * composites through the include's own ordinal. The reading tests build nodes with a small chained
 * helper, run them through a reader into a schema root, and then look the results up by name.
 * Errors are gathered in a group and compared as exact texts, in the order they were reported.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/defs/node_builder.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "tests/core/defs/defs_test_support.h"

using namespace defstest;

namespace {

// Gives -100 when nothing was found, a number that none of the expected ordinals uses. The handle
// decides, not the ordinal, so a value written by a failed search could not pass for a result.
int32_t OrdinalById(const XiResProperty& composite, XiResKeywordId id) {
    XiResProperty found;
    int32_t ordinal = -100;
    composite->FindPropertyById(found, id, &ordinal);
    return found.IsSet() ? ordinal : -100;
}

int32_t OrdinalByName(const XiResProperty& composite, const char* name) {
    XiResProperty found;
    int32_t ordinal = -100;
    composite->FindPropertyByName(found, XiString(name), &ordinal);
    return found.IsSet() ? ordinal : -100;
}

// Keeps the order of the list, so comparing the result also checks the order in which properties
// were collected.
std::vector<std::string> Names(const XiHandleArray& list) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        names.push_back(list.AtAs<XiResBasePropertyImp>(i)->GetName().c_str());
    return names;
}

class SchemaTest : public WithMessageTexts {};

TEST_F(SchemaTest, ChildrenTakeOrdinalsInOrderAndSameNameReplaces) {
    XiResProperty window = Composite("Window", 100);
    XiResProperty title = Prop("Title", 101, kXiKindName);
    ASSERT_TRUE(window->AddProperty(title, 0));
    ASSERT_TRUE(window->AddProperty(Prop("Left", 102, kXiKindLong), 1)); // shares the next ordinal
    ASSERT_TRUE(window->AddProperty(Prop("Top", 103, kXiKindLong), 0));
    // Title takes 1 and moves the next ordinal to 2. Left takes 2 but, added with 1 as second
    // argument, does not move it on, so Top gets 2 as well and the next free ordinal is 3.
    EXPECT_EQ(OrdinalById(window, 101), 1);
    EXPECT_EQ(OrdinalById(window, 102), 2);
    EXPECT_EQ(OrdinalById(window, 103), 2);
    EXPECT_EQ(OrdinalByName(window, "TOP"), 2); // names ignore case

    // A second definition of the same name replaces the first.
    ASSERT_TRUE(window->AddProperty(Prop("title", 104, kXiKindString), 0));
    // The count stays at 3 because the old definition is gone, and its id 101 with it. The new one
    // does not inherit ordinal 1 but takes the next free one, 3.
    EXPECT_EQ(window->GetPropertyCount(), 3);
    EXPECT_EQ(OrdinalById(window, 101), -100);
    EXPECT_EQ(OrdinalById(window, 104), 3);
    EXPECT_EQ(OrdinalByName(window, "Nothing"), -100);

    // Base definitions answer with nothing.
    XiResProperty plain = Prop("Plain", 1, kXiKindString);
    XiResProperty none;
    plain->FindPropertyByName(none, XiString("Title"), nullptr);
    EXPECT_TRUE(none.IsEmpty());
    // A definition that is not a composite refuses children by returning false, and the search
    // above leaves the handle empty. Callers can therefore ask any definition without checking its
    // kind first.
    EXPECT_FALSE(plain->AddProperty(title, 0));
    EXPECT_EQ(plain->GetKind(), kXiKindString);
}

TEST_F(SchemaTest, IncludedPropertiesTakeTheIncludesOrdinals) {
    XiResProperty font = Composite("Font", 200);
    font->AddProperty(Prop("Face", 201, kXiKindName), 0);
    font->AddProperty(Prop("Size", 202, kXiKindInteger), 0);
    font->AddProperty(Prop("Bold", 203, kXiKindBoolean), 0);

    XiResProperty text = Composite("Text", 300);
    text->AddProperty(Prop("Value", 301, kXiKindString), 0); // 1
    ASSERT_TRUE(text->AddInclude(font, 0));                  // takes 2
    text->AddProperty(Prop("Color", 302, kXiKindLong), 0);   // 3
    // An included property's ordinal is the include's ordinal plus its own minus 1. Size is 2 in
    // Font and the include sits at 2, which gives 3. Until Renumber runs, that is also Color's
    // ordinal, because an include takes up just one number when it is added.
    EXPECT_EQ(OrdinalByName(text, "Size"), 2 + 2 - 1);
    EXPECT_EQ(OrdinalById(text, 203), 2 + 3 - 1);
    EXPECT_EQ(text->GetPropertyCount(), 5);
    EXPECT_TRUE(text->Contains(font.Get()));
    EXPECT_FALSE(font->Contains(text.Get()));

    // Renumbering makes room for the included properties after the include.
    text->Renumber();
    // Value keeps 1, the three included properties fill 2 to 4, and Color moves from 3 to 5, so
    // the overlap is gone.
    EXPECT_EQ(OrdinalByName(text, "Value"), 1);
    EXPECT_EQ(OrdinalByName(text, "Face"), 2);
    EXPECT_EQ(OrdinalByName(text, "Bold"), 4);
    EXPECT_EQ(OrdinalByName(text, "Color"), 5);

    // Own definitions replace included ones of the same name.
    text->AddProperty(Prop("Bold", 304, kXiKindBoolean), 0);
    XiHandleArray all(10);
    text->CollectProperties(all);
    // Included properties come first in name order, then the composite's own. The own Bold, id
    // 304, takes the place of the included Bold at index 0 instead of being listed a second time,
    // and Color and Value follow.
    EXPECT_EQ(Names(all), (std::vector<std::string>{"Bold", "Face", "Size", "Color", "Value"}));
    EXPECT_EQ(all.AtAs<XiResBasePropertyImp>(0)->GetId(), 304);
}

// Names of every length the byte comparison treats apart (under four, four
// to seven, eight, above eight), enough of them to grow the name table, found
// as spelt, in another case, up to a zero byte inside, and after a
// replacement by a name of another case.
TEST_F(SchemaTest, NameLookupOverManyChildren) {
    XiResProperty form = Composite("Form", 1);
    std::vector<std::string> names;
    for (int32_t i = 0; i < 40; ++i) {
        std::string name = "N" + std::to_string(i);
        // Lengths run from 2 to 21 characters. For i = 21 the name is "N21" plus two letters 'v',
        // so "N21vv"; for i = 19 nothing is appended and it stays "N19".
        name += std::string(static_cast<size_t>(i % 19), static_cast<char>('a' + i % 26));
        names.push_back(name);
        ASSERT_TRUE(form->AddProperty(Prop(name.c_str(), 100 + i, kXiKindLong), 0));
    }
    for (int32_t i = 0; i < 40; ++i) {
        const std::string& name = names[static_cast<size_t>(i)];
        std::string upper = name;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The length is passed along with this text, so the bytes after the zero really are part
        // of the string. The lookup has to stop at the zero and still find the plain name.
        std::string withZero = name + std::string(1, '\0') + "x";
        // The last two cases must fail: one character too many and one too few. A cut name never
        // equals another one; "N19" becomes "N1", for example, but the name made for i = 1 is
        // "N1b".
        struct Case {
            XiString text;
            int32_t ordinal;
        } cases[] = {
            {XiString(name.c_str()), i + 1},
            {XiString(upper.c_str()), i + 1},
            {XiString(withZero.c_str(), static_cast<int32_t>(withZero.size())), i + 1},
            {XiString((name + "z").c_str()), -100},
            {XiString(name.substr(0, name.size() - 1).c_str()), -100},
        };
        for (const Case& c : cases) {
            XiResProperty found;
            int32_t ordinal = -100;
            form->FindPropertyByName(found, c.text, &ordinal);
            EXPECT_EQ(found.IsSet() ? ordinal : -100, c.ordinal) << name << " / " << c.text.c_str();
        }
    }
    // "n7ggggggg" replaces "N7ggggggg": both spellings find the new one.
    std::string other = names[7];
    other[0] = 'n';
    ASSERT_TRUE(form->AddProperty(Prop(other.c_str(), 500, kXiKindLong), 0));
    for (const std::string& spelling : {names[7], other}) {
        XiResProperty found;
        form->FindPropertyByName(found, XiString(spelling.c_str()), nullptr);
        ASSERT_TRUE(found.IsSet()) << spelling;
        EXPECT_EQ(found->GetId(), 500) << spelling;
    }
    // Replacing a child leaves the ordinals of the others alone: the name at index 8 was added
    // ninth and is still 9.
    EXPECT_EQ(OrdinalByName(form, names[8].c_str()), 9);
}

// A call's own definition (made for a few children) keeps them apart from
// a schema's composite: every answer must be the same. Both are filled with
// the same names (replacements in another case, a shared ordinal, an
// include), then asked the same lookups and walks.
TEST_F(SchemaTest, FewChildrenAnswerAsAnyNumber) {
    XiResProperty font = Composite("Font", 200);
    font->AddProperty(Prop("Face", 201, kXiKindName), 0);
    font->AddProperty(Prop("Bold", 202, kXiKindBoolean), 0);
    // The same steps run on both composites, so a difference in the answers can come only from how
    // they keep their children. An ASSERT that fails in here leaves just this lambda, not the
    // test.
    auto fill = [&font](XiResCompositePropertyImp& composite) {
        const struct {
            const char* name;
            XiResKeywordId id;
            uint8_t sameOrdinal;
        } adds[] = {{"Value", 1, 0},  {"target", 2, 1}, {"Ab", 3, 0},          {"Bold", 4, 0},
                    {"TARGET", 5, 0}, {"zeta", 6, 0},   {"Long_Name_9", 7, 0}, {"ab", 8, 0}};
        for (const auto& add : adds) {
            ASSERT_TRUE(composite.AddProperty(Prop(add.name, add.id, kXiKindExpression), add.sameOrdinal));
            // The include goes in right after "Ab", so it takes ordinal 3 and the own Bold that
            // follows gets 4. Bold then exists both as an own and as an included property.
            if (add.id == 3) {
                ASSERT_TRUE(composite.AddInclude(font, 0));
            }
        }
        composite.AddProperty(XiResProperty(), 0); // refused: nothing changes
    };
    auto any = XiMake<XiResCompositePropertyImp>(XiString("Call"), 50);
    auto few = XiMake<XiResCompositePropertyImp>(XiString("Call"), 50, XiResChildCount::kFew);
    fill(*any);
    fill(*few);

    const std::string withZero = std::string("zeta") + '\0' + "x";
    const XiString lookups[] = {XiString("Value"),
                                XiString("VALUE"),
                                XiString("target"),
                                XiString("Target"),
                                XiString("ab"),
                                XiString("AB"),
                                XiString("Bold"),
                                XiString("face"),
                                XiString("Long_Name_9"),
                                XiString("long_name_9"),
                                XiString("Long_Name"),
                                XiString("zet"),
                                XiString(withZero.c_str(), static_cast<int32_t>(withZero.size())),
                                XiString(""),
                                XiString("Missing")};
    for (const XiString& name : lookups) {
        SCOPED_TRACE(name.c_str());
        XiResProperty fromAny, fromFew;
        int32_t anyOrdinal = -100, fewOrdinal = -100;
        any->FindPropertyByName(fromAny, name, &anyOrdinal);
        few->FindPropertyByName(fromFew, name, &fewOrdinal);
        // This has to be an ASSERT: if just one of the two were found, the calls below would go
        // through an empty handle.
        ASSERT_EQ(fromAny.IsSet(), fromFew.IsSet());
        if (fromAny.IsSet()) {
            EXPECT_EQ(fromAny->GetId(), fromFew->GetId());
            EXPECT_EQ(anyOrdinal, fewOrdinal);
        }
    }
    // Value takes 1, "target" and "Ab" share 2, the include takes 3 and Bold 4, which leaves 5 for
    // "TARGET".
    EXPECT_EQ(OrdinalByName(few, "target"), 5); // the replacement takes the next ordinal
    // Ids 2 and 3 belong to definitions that were replaced, 201 and 202 come from the include, and
    // 99 was never used. The two composites only have to agree here, whatever the answer is.
    for (XiResKeywordId id : {1, 2, 3, 5, 8, 201, 202, 4, 99}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(OrdinalById(any, id), OrdinalById(few, id));
    }
    EXPECT_EQ(any->GetChildCount(), few->GetChildCount());
    // Eight additions leave six children, because "TARGET" replaced "target" and "ab" replaced
    // "Ab". The include is not counted as a child.
    EXPECT_EQ(few->GetChildCount(), 6);
    EXPECT_EQ(any->GetPropertyCount(), few->GetPropertyCount());
    XiHandleArray anyAll(10), fewAll(10);
    any->CollectProperties(anyAll);
    few->CollectProperties(fewAll);
    EXPECT_EQ(Names(anyAll), Names(fewAll));
    EXPECT_EQ(Names(fewAll),
              (std::vector<std::string>{"Bold", "Face", "ab", "Long_Name_9", "TARGET", "Value", "zeta"}));
    XiResProperty bold;
    few->FindPropertyByName(bold, XiString("Bold"), nullptr);
    EXPECT_TRUE(few->Contains(bold.Get()));
    EXPECT_TRUE(few->Contains(font.Get()));
    EXPECT_FALSE(few->Contains(any.Get()));

    any->Renumber();
    few->Renumber();
    for (const char* name : {"Value", "TARGET", "ab", "Face", "Bold", "zeta", "Long_Name_9"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(OrdinalByName(any, name), OrdinalByName(few, name));
    }
}

TEST_F(SchemaTest, RequiredPropertiesComeFromIncludesToo) {
    XiResProperty base = Composite("Base", 10);
    XiResProperty name = Prop("Name", 11, kXiKindName);
    name->SetRequired(true);
    base->AddProperty(name, 0);
    base->AddProperty(Prop("Note", 12, kXiKindString), 0);
    XiResProperty derived = Composite("Derived", 20);
    derived->AddInclude(base, 0);
    XiResProperty size = Prop("Size", 21, kXiKindLong);
    size->SetRequired(true);
    derived->AddProperty(size, 0);
    XiHandleArray required(10);
    derived->CollectRequired(required);
    // Name is found through the include and Size in the composite itself; Note is left out because
    // it was not marked as required.
    EXPECT_EQ(Names(required), (std::vector<std::string>{"Name", "Size"}));
}

TEST_F(SchemaTest, PendingIncludeIsResolvedByALaterDefinitionOrReported) {
    XiHandle<XiErrorGroupImp> errors = XiMake<XiErrorGroupImp>(0);
    XiResProperty root = Composite("", -1);
    XiResProperty asking = Composite("Button", 50);
    asking->AddProperty(Prop("Caption", 51, kXiKindString), 0);
    root->AddProperty(asking, 0);
    // Neither name is known to the root yet, so the includes are noted down together with the
    // ordinals they are to have, 2 and 3. Caption already holds 1.
    root->AddPendingInclude(asking, XiString("Common"), errors, 2);
    root->AddPendingInclude(asking, XiString("Missing"), errors, 3);

    XiResProperty common = Composite("Common", 60);
    common->AddProperty(Prop("Tag", 61, kXiKindLong), 0);
    common->SetNumber44(7);
    root->AddProperty(common, 0);
    // Adding Common to the root was enough to complete the waiting include, before
    // ResolvePendingIncludes is called. Tag is 1 in Common and the include was given 2, so 2 + 1 -
    // 1 = 2.
    EXPECT_EQ(OrdinalByName(asking, "Tag"), 2);
    ASSERT_EQ(asking.Get()->GetKind(), kXiKindComposite);

    // Only Missing is still waiting, so this call reports it and returns true. That also empties
    // the list, which is why the second call returns false and adds no second error.
    EXPECT_TRUE(root->ResolvePendingIncludes());
    EXPECT_EQ(Errors(errors), (std::vector<std::string>{"101: Include Missing of Button not found"}));
    EXPECT_FALSE(root->ResolvePendingIncludes());
}

TEST_F(SchemaTest, IncludeOfAnUnnumberedCompositePassesItsNumberOn) {
    XiResProperty shared = Composite("Shared", kXiNoKeywordId);
    shared->SetNumber44(1234);
    XiResProperty user = Composite("User", 70);
    user->AddInclude(shared, 0);
    // The number is handed on only when the included composite has no id of its own. The
    // counterpart below has id 71, so its 55 is not taken over and the including composite stays
    // at -1.
    EXPECT_EQ(user->GetNumber44(), 1234);
    XiResProperty numbered = Composite("Numbered", 71);
    numbered->SetNumber44(55);
    XiResProperty other = Composite("Other", 72);
    other->AddInclude(numbered, 0);
    EXPECT_EQ(other->GetNumber44(), -1);
}

TEST_F(SchemaTest, KeywordValuedDefinitions) {
    XiResProperty align = XiMake<XiResKeywordPropertyImp>(XiString("Align"), 80);
    ASSERT_TRUE(align->AddKeyword(XiMake<XiResKeywordImp>(XiString("Right"), 3)));
    ASSERT_TRUE(align->AddKeyword(XiMake<XiResKeywordImp>(XiString("Left"), 1)));
    XiResKeyword hidden = XiMake<XiResKeywordImp>(XiString("Centre"), 2);
    hidden->SetHidden(true);
    ASSERT_TRUE(align->AddKeyword(hidden));
    // Keyword names are compared without case, so "LEFT" clashes with "Left". Unlike AddProperty,
    // which replaces a definition of the same name, AddKeyword refuses the second one and the
    // first keeps its id 1.
    EXPECT_FALSE(align->AddKeyword(XiMake<XiResKeywordImp>(XiString("LEFT"), 9)));

    // The default is the keyword that was added first, Right with 3, not the one with the lowest
    // id. A name that matches no keyword gives 0.
    EXPECT_EQ(align->GetDefaultKeywordId(), 3);
    EXPECT_EQ(align->GetKeywordId(XiString("left")), 1);
    EXPECT_EQ(align->GetKeywordId(XiString("Up")), 0);
    XiString name;
    align->GetKeywordName(name, 2);
    EXPECT_STREQ(name.c_str(), "Centre");
    align->GetKeywordName(name, 42);
    EXPECT_STREQ(name.c_str(), "");
    XiStringArray names(10);
    align->GetKeywordNames(names);
    // The hidden keyword is left out of the list although it can still be found by its id. The
    // names come back sorted, not in the order they were added.
    ASSERT_EQ(names.GetCount(), 2);
    EXPECT_STREQ(names.At(0).c_str(), "Left");
    EXPECT_STREQ(names.At(1).c_str(), "Right");
    XiResKeyword found;
    align->FindKeyword(found, XiString("RIGHT"));
    ASSERT_TRUE(found.IsSet());
    EXPECT_EQ(found->GetId(), 3);
}

TEST_F(SchemaTest, NamesFromStringIds) {
    // The table is emptied first so that 5000 is the only id with a text. For 5001 the keyword
    // then has to make up a name from the number.
    ClearStringTable();
    XiStringTableAppend(new FixedStringSet({{5000, "Caption"}}));
    XiResKeywordImp known(5000, 1);
    XiResKeywordImp missing(5001, 2);
    EXPECT_STREQ(known.GetName().c_str(), "Caption");
    EXPECT_STREQ(missing.GetName().c_str(), "String #5001");
    EXPECT_EQ(missing.GetId(), 2);
}

// ---------------------------------------------------------------------------
// Definitions read from definition nodes.

// Builds definition nodes with anonymous definitions of the meta keywords.
class DefinitionNodes {
public:
    DefinitionNodes() : builder_(XiMake<XiResCompositePropertyImp>()) {}

    // Whatever is added from here on lands inside this composite until Close is called with the
    // same id, so the two must be paired. The methods return the object itself, which lets a whole
    // definition be written as one chain.
    DefinitionNodes& Open(XiResKeywordId id) {
        builder_.AddProperty(id, kXiKindComposite);
        return *this;
    }
    DefinitionNodes& Close(XiResKeywordId id) {
        builder_.EndComposite(id);
        return *this;
    }
    DefinitionNodes& Name(XiResKeywordId id, const char* text) {
        builder_.AddProperty(id, kXiKindName);
        EXPECT_TRUE(builder_.SetValue(XiValue(text)));
        return *this;
    }
    DefinitionNodes& Text(XiResKeywordId id, const char* text) {
        builder_.AddProperty(id, kXiKindString);
        EXPECT_TRUE(builder_.SetValue(XiValue(text)));
        return *this;
    }
    DefinitionNodes& Int(XiResKeywordId id, int32_t number) {
        builder_.AddProperty(id, kXiKindInteger);
        EXPECT_TRUE(builder_.SetValue(XiValue(number)));
        return *this;
    }
    DefinitionNodes& Flag(XiResKeywordId id, bool flag) {
        builder_.AddProperty(id, kXiKindBoolean);
        EXPECT_TRUE(builder_.SetValue(XiValue(flag)));
        return *this;
    }
    // The type is stored as a keyword, so the number is a keyword value and not a property kind.
    // The tests pass numbers that no keyword stands for too, to see how the reader reports them.
    DefinitionNodes& Type(int32_t value) {
        builder_.AddProperty(kXiKwType, kXiKindKeyword);
        EXPECT_TRUE(builder_.SetValue(XiValue(value)));
        return *this;
    }
    const XiResNode& Root() const { return builder_.Root(); }

private:
    XiResNodeBuilder builder_;
};

class ReadDefinitionTest : public WithMessageTexts {
protected:
    // Reads every definition node under the root into the schema root.
    void ReadAll(const DefinitionNodes& nodes) {
        // Each definition is added to the schema before the next one is read. An include that
        // names a later definition therefore has to wait, and is completed when that definition is
        // added.
        XiResourceImp reader(nodes.Root(), errors_);
        while (reader.Next()) {
            XiResProperty definition;
            ReadPropertyDefinition(definition, reader, schema_);
            schema_->AddProperty(definition, 0);
        }
    }
    XiResProperty Find(const char* name) {
        XiResProperty found;
        schema_->FindPropertyByName(found, XiString(name), nullptr);
        return found;
    }

    XiHandle<XiErrorGroupImp> errors_ = XiMake<XiErrorGroupImp>(0);
    XiResProperty schema_ = XiMake<XiResCompositePropertyImp>();
};

TEST_F(ReadDefinitionTest, PlainDefinitionsTakeTheirKindFromTheType) {
    struct Case {
        int32_t type;
        XiResPropertyKind kind;
        bool expressionA;
        bool expressionB;
    };
    // Types 17, 33 and 45 all give an expression and differ only in the two flags. Type 16 gives
    // kind none without an error, while an unknown type also ends as kind none but is reported.
    const Case cases[] = {
        {15, kXiKindBoolean, false, false},    {11, kXiKindName, false, false},
        {12, kXiKindInteger, false, false},    {13, kXiKindLong, false, false},
        {14, kXiKindString, false, false},     {16, kXiKindNone, false, false},
        {17, kXiKindExpression, false, false}, {31, kXiKindDouble, false, false},
        {33, kXiKindExpression, true, false},  {45, kXiKindExpression, false, true},
    };
    for (const Case& c : cases) {
        DefinitionNodes nodes;
        nodes.Open(1).Name(2, "Prop").Int(3, 500).Type(c.type).Flag(5, true).Flag(20, true).Close(1);
        ReadAll(nodes);
        // All rounds use the name "Prop" and the same schema. The definition just read replaces
        // the one from the round before, so this finds the current one.
        XiResProperty definition = Find("Prop");
        ASSERT_TRUE(definition.IsSet());
        EXPECT_TRUE(definition.HoldsKind<XiResPropertyImp>()) << c.type;
        EXPECT_EQ(definition->GetKind(), c.kind) << c.type;
        EXPECT_EQ(definition->IsExpressionA(), c.expressionA) << c.type;
        EXPECT_EQ(definition->IsExpressionB(), c.expressionB) << c.type;
        EXPECT_EQ(definition->GetId(), 500);
        EXPECT_TRUE(definition->IsRepeatable());
        EXPECT_TRUE(definition->IsRequired());
    }
    EXPECT_EQ(errors_->GetErrorCount(), 0);
}

TEST_F(ReadDefinitionTest, KeywordDefinitionsAndTheirRepeatsAndGaps) {
    DefinitionNodes nodes;
    nodes.Open(7).Name(2, "First").Int(3, 1).Text(19, "one").Name(2, "Again").Close(7);
    nodes.Open(7).Name(2, "NoId").Flag(36, true).Int(99, 5).Close(7);
    XiResourceImp reader(nodes.Root(), errors_);
    ASSERT_TRUE(reader.Next());
    XiResKeyword first = XiMake<XiResKeywordImp>(reader);
    EXPECT_STREQ(first->GetName().c_str(), "Again"); // a repeated property keeps the last value
    EXPECT_EQ(first->GetId(), 1);
    EXPECT_STREQ(first->GetDescription().c_str(), "one");
    ASSERT_TRUE(reader.Next());
    XiResKeyword second = XiMake<XiResKeywordImp>(reader);
    // The second keyword has no number 3, so its id stays at -1. Its unknown number 99 is reported
    // but does not stop the reading: the hidden flag was still taken.
    EXPECT_EQ(second->GetId(), -1);
    EXPECT_TRUE(second->IsHidden());
    EXPECT_EQ(Errors(errors_), (std::vector<std::string>{"101: Unknown property number 99 in number 7"}));
}

TEST_F(ReadDefinitionTest, CompositeAndKeywordValuedDefinitions) {
    DefinitionNodes nodes;
    // The three definitions become what they are in different ways. Empty is a composite because
    // of type 10 alone, Window has no type and becomes one through the definition nested in it,
    // and Align has type 12, which alone means an integer, but its nested keywords turn it into a
    // keyword-valued definition.
    nodes.Open(1).Name(2, "Empty").Int(3, 10).Type(10).Close(1);
    nodes.Open(1).Name(2, "Window").Int(3, 20).Text(19, "a window");
    nodes.Open(1).Name(2, "Title").Type(11).Close(1);
    nodes.Close(1);
    nodes.Open(1).Name(2, "Align").Int(3, 30).Type(12);
    nodes.Open(7).Name(2, "Left").Int(3, 1).Close(7);
    nodes.Open(7).Name(2, "Right").Int(3, 2).Close(7);
    nodes.Close(1);
    ReadAll(nodes);

    XiResProperty empty = Find("Empty");
    ASSERT_TRUE(empty.HoldsKind<XiResCompositePropertyImp>());
    EXPECT_EQ(empty->GetPropertyCount(), 0);
    EXPECT_EQ(empty->GetId(), 10);

    XiResProperty window = Find("Window");
    ASSERT_TRUE(window.HoldsKind<XiResCompositePropertyImp>());
    EXPECT_EQ(window->GetId(), 20);
    EXPECT_STREQ(window->GetDescription().c_str(), "a window");
    EXPECT_EQ(OrdinalByName(window, "Title"), 1);

    XiResProperty align = Find("Align");
    ASSERT_TRUE(align.HoldsKind<XiResKeywordPropertyImp>());
    EXPECT_EQ(align->GetKind(), kXiKindKeyword);
    // The first keyword read, Left with 1, becomes the default, just as with keywords added by
    // hand.
    EXPECT_EQ(align->GetDefaultKeywordId(), 1);
    EXPECT_EQ(align->GetKeywordId(XiString("right")), 2);
    EXPECT_EQ(align->GetId(), 30);
    EXPECT_EQ(errors_->GetErrorCount(), 0);
}

TEST_F(ReadDefinitionTest, PropertyListSharesOneOrdinalAndIncludesResolveLater) {
    DefinitionNodes nodes;
    nodes.Open(1).Name(2, "Panel").Int(3, 40);
    nodes.Open(1).Name(2, "First").Type(14).Close(1); // 1
    nodes.Open(29);                                   // both 2
    nodes.Open(1).Name(2, "A").Type(13).Close(1);
    nodes.Open(1).Name(2, "B").Type(13).Close(1);
    nodes.Close(29);
    nodes.Open(1).Name(2, "After").Type(14).Close(1); // 3
    nodes.Name(6, "Later");                           // 4, pending
    nodes.Name(6, "Never");                           // 5, pending
    nodes.Open(1).Name(2, "Last").Type(14).Close(1);  // 6
    nodes.Close(1);
    nodes.Open(1).Name(2, "Later").Int(3, 50);
    nodes.Open(1).Name(2, "X").Type(14).Close(1);
    nodes.Close(1);
    ReadAll(nodes);

    XiResProperty panel = Find("Panel");
    ASSERT_TRUE(panel.HoldsKind<XiResCompositePropertyImp>());
    EXPECT_EQ(OrdinalByName(panel, "First"), 1);
    EXPECT_EQ(OrdinalByName(panel, "A"), 2);
    EXPECT_EQ(OrdinalByName(panel, "B"), 2);
    EXPECT_EQ(OrdinalByName(panel, "After"), 3);
    EXPECT_EQ(OrdinalByName(panel, "X"), 4); // the include kept the ordinal it had when read
    // The include of Never finds no definition but still uses up ordinal 5, so Last is 6. A
    // missing include does not shift the properties after it.
    EXPECT_EQ(OrdinalByName(panel, "Last"), 6);

    EXPECT_TRUE(schema_->ResolvePendingIncludes());
    EXPECT_EQ(Errors(errors_), (std::vector<std::string>{"101: Include Never of Panel not found"}));
}

TEST_F(ReadDefinitionTest, WrongTypesAreReported) {
    DefinitionNodes nodes;
    nodes.Open(1).Name(2, "Bad").Type(99).Close(1);
    // The type comes after a nested definition has already made Box a composite. The late type 14
    // is reported and ignored, and Box stays a composite.
    nodes.Open(1).Name(2, "Box").Open(1).Name(2, "Inner").Type(14).Close(1).Type(14).Close(1);
    ReadAll(nodes);
    // A definition with an unknown type is still added to the schema, with kind none, so looking
    // it up by name works.
    EXPECT_EQ(Find("Bad")->GetKind(), kXiKindNone);
    EXPECT_TRUE(Find("Box").HoldsKind<XiResCompositePropertyImp>());
    EXPECT_EQ(Errors(errors_),
              (std::vector<std::string>{"101: Bad value  for number 4", "101: number 4 is not a composite"}));
}

} // namespace
