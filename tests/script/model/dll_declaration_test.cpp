/*
 * Tests functions of native libraries that a script declares. DeclarationBuilder assembles a
 * definition node, Read makes a declaration of it and adds it to the fixture's context, and the
 * tests find the functions there by name and call them with a scope of argument variables. Library
 * and Function leave their composites open for Read and EndFunction to close, so calls must nest
 * in that order. Messages from reading gather in errors, those from action notes in notes.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "script/model/action_errors.h"
#include "script/model/dll_declaration.h"
#include "script/model/script_variable.h"
#include "script/model/variable_context.h"
#include "tests/script/model/model_test_support.h"

namespace {

using modeltest::MessageIds;

constexpr int32_t kLongIntKeyword = 1009;
constexpr int32_t kNumericKeyword = 1012;

// Builds declaration nodes as the definition reader delivers them.
class DeclarationBuilder {
public:
    DeclarationBuilder() : builder_(XiMake<XiResCompositePropertyImp>()) {}

    DeclarationBuilder& Library(const char* file) {
        builder_.AddProperty(kXiKwDllDeclaration, kXiKindComposite);
        Set(kXiKwDllLibrary, kXiKindString, XiValue(file));
        return *this;
    }
    DeclarationBuilder& Function(const char* script, const char* entry) {
        builder_.AddProperty(kXiKwDllFunction, kXiKindComposite);
        Set(kXiKwDllScriptName, kXiKindName, XiValue(script));
        Set(kXiKwDllEntryName, kXiKindName, XiValue(entry));
        return *this;
    }
    DeclarationBuilder& Argument(const char* name, int32_t typeKeyword, bool byReference) {
        builder_.AddProperty(kXiKwDllArgument, kXiKindComposite);
        Set(kXiKwDllName, kXiKindName, XiValue(name));
        Set(kXiKwDllType, kXiKindKeyword, XiValue(typeKeyword));
        Set(kXiKwDllByReference, kXiKindBoolean, XiValue(byReference));
        builder_.EndComposite(kXiKwDllArgument);
        return *this;
    }
    DeclarationBuilder& Result(int32_t typeKeyword) {
        builder_.AddProperty(kXiKwDllResult, kXiKindComposite);
        Set(kXiKwDllType, kXiKindKeyword, XiValue(typeKeyword));
        builder_.EndComposite(kXiKwDllResult);
        return *this;
    }
    DeclarationBuilder& EndFunction() {
        builder_.EndComposite(kXiKwDllFunction);
        return *this;
    }
    // Reads the declaration into the context; empty when the context refused it.
    XiResDllDeclaration Read(const XiResVariableContext& context, const XiError& errors) {
        builder_.EndComposite(kXiKwDllDeclaration);
        XiResourceImp reader(builder_.Root(), errors);
        // The reader starts before the first property; this step puts it on the declaration, which
        // the constructor below expects.
        EXPECT_TRUE(reader.Next());
        auto declaration = XiMake<XiResDllDeclarationImp>(reader, context);
        // Messages alone do not empty the result: a declaration that reported errors is still
        // returned if the context took it.
        return context->AddDllDeclaration(declaration) ? declaration : XiResDllDeclaration();
    }

private:
    // SetValue fills the property added last, so the two calls belong together.
    void Set(XiResKeywordId id, XiResPropertyKind kind, const XiValue& value) {
        builder_.AddProperty(id, kind);
        EXPECT_TRUE(builder_.SetValue(value));
    }
    XiResNodeBuilder builder_;
};

class DllDeclarationTest : public ::testing::Test {
protected:
    // The string table and the note receiver are global. The table is emptied first so that
    // message texts come from IdStrings alone, and TearDown resets both so that later tests do not
    // see them.
    void SetUp() override {
        ClearStringTable();
        XiStringTableAppend(new modeltest::IdStrings);
        SetActionNoteErrors(XiError(notes));
    }
    void TearDown() override {
        SetActionNoteErrors(XiError());
        ClearStringTable();
    }

    // The local handle ends here, so the returned pointer is good only while the context keeps the
    // function.
    XiResDllFunctionDefImp* Function(const char* name) {
        XiResFunctionDef function;
        context->FindFunction(function, XiString(name));
        EXPECT_TRUE(function.HoldsKind<XiResDllFunctionDefImp>());
        return static_cast<XiResDllFunctionDefImp*>(function.Get());
    }
    // A scope of argument variables, as the call statement fills them.
    XiResVariableContext Arguments(std::initializer_list<std::pair<const char*, const char*>> values) {
        // Values are given as text and converted on assignment: {"p", "5"} declares a long integer
        // p holding 5. The names are those of the declared arguments.
        auto scope = XiMake<XiResVariableContextImp>();
        for (const auto& [name, text] : values)
            EXPECT_TRUE(scope->AddVariable(modeltest::Declared(name, kXiTypeLongInt, text), false));
        return scope;
    }

    // The test framework builds a new fixture for each test, so a library declared in one test
    // does not count as a duplicate in the next.
    XiResVariableContext context = XiMake<XiResVariableContextImp>();
    XiHandle<XiErrorGroupImp> errors = XiMake<XiErrorGroupImp>(0);
    XiHandle<XiErrorGroupImp> notes = XiMake<XiErrorGroupImp>(0);
};

// The expected numbers show what qn_bump does: it adds 10 to the value behind its pointer and
// returns 99.
TEST_F(DllDeclarationTest, AResultThatIsAlsoAnArgumentsVariableWins) {
    DeclarationBuilder()
        .Library(QN_TEST_NATIVE_LIBRARY)
        .Function("bump", "qn_bump")
        .Argument("p", kLongIntKeyword, true)
        .Result(kLongIntKeyword)
        .EndFunction()
        .Read(context, XiError(errors));
    ASSERT_EQ(MessageIds(errors), std::vector<int>{});
    XiResVariableContext scope = Arguments({{"p", "5"}});
    XiHandle<XiVariableImp> p;
    scope->LookupVariable(p, XiString("p"));

    // The value of p is both argument and receiver here. Writing the argument back would leave 5 +
    // 10 = 15, so 99 shows that the result is stored last or alone.
    Function("bump")->Call(scope, XiValue(p->GetValueHandle()));
    EXPECT_EQ(XiValue(p->GetValueHandle()).AsLongInt(), 99); // not written back to 15

    // With a receiver of its own both effects show: p goes in as 99 from the first call and comes
    // back as 109, while other takes the 99 returned.
    XiValue other(XiMake<XiValueTypeImp>(kXiTypeLongInt));
    Function("bump")->Call(scope, other);
    EXPECT_EQ(other.AsLongInt(), 99);
    EXPECT_EQ(XiValue(p->GetValueHandle()).AsLongInt(), 109);
    EXPECT_TRUE(notes->GetErrorCount() == 0);
}

TEST_F(DllDeclarationTest, ANumericResultIsScaledIntoTheReceivingValue) {
    DeclarationBuilder()
        .Library(QN_TEST_NATIVE_LIBRARY)
        .Function("pi", "qn_pi")
        .Result(kNumericKeyword)
        .EndFunction()
        .Read(context, XiError(errors));
    // The type has two decimal places and the value stores a whole number of hundredths, so pi
    // arrives as 314, meaning 3.14.
    XiValue result(XiValueType(new XiValueTypeImp(XiString(), kXiTypeNumeric, 2)));
    Function("pi")->Call(Arguments({}), result);
    EXPECT_EQ(result->GetStoredNumber(), 314);
}

TEST_F(DllDeclarationTest, ClonesCallWithTheirArgumentsAndShareTheLoadState) {
    XiResDllDeclaration declaration = DeclarationBuilder()
                                          .Library(QN_TEST_NATIVE_LIBRARY)
                                          .Function("add", "qn_add")
                                          .Argument("a", kLongIntKeyword, false)
                                          .Argument("b", kLongIntKeyword, false)
                                          .Result(kLongIntKeyword)
                                          .EndFunction()
                                          .Read(context, XiError(errors));
    ASSERT_TRUE(declaration.IsSet());
    XiResFunctionDef clone;
    Function("add")->Clone(clone);
    ASSERT_TRUE(clone.HoldsKind<XiResDllFunctionDefImp>());
    auto* copy = static_cast<XiResDllFunctionDefImp*>(clone.Get());
    EXPECT_EQ(copy->GetArgumentDeclarations().GetCount(), 2);
    // Both functions refer to one module object, so loading the library through either of them
    // loads it for both.
    EXPECT_EQ(copy->GetModule().Get(), declaration->GetModule().Get());
    XiValue result(XiMake<XiValueTypeImp>(kXiTypeLongInt));
    copy->Call(Arguments({{"a", "2"}, {"b", "3"}}), result);
    EXPECT_EQ(result.AsLongInt(), 5);

    // A copied declaration starts unloaded under the same name, and a
    // cloned context holds its own copy.
    XiResDllDeclarationImp copied(*declaration);
    EXPECT_STREQ(copied.GetLibrary().c_str(), QN_TEST_NATIVE_LIBRARY);
    // The call through the clone has already loaded the original's library, so a null module here
    // shows that the copy did not take over the load state.
    EXPECT_EQ(copied.GetModule()->GetModule(), nullptr);
    XiExprContext cloned;
    context->Clone(cloned);
    XiResDllDeclaration found;
    XiResVariableContext::Cast(cloned)->FindDllDeclaration(found, XiString(QN_TEST_NATIVE_LIBRARY));
    ASSERT_TRUE(found.IsSet());
    EXPECT_NE(found.Get(), declaration.Get());
}

TEST_F(DllDeclarationTest, ReadsNamesTypesAndFlags) {
    DeclarationBuilder builder;
    builder.Library("libother.so").Function("f", "entry_f").Argument("n", kNumericKeyword, false);
    builder.Argument("t", 1007, false).Result(1007).EndFunction();
    XiResDllDeclaration declaration = builder.Read(context, XiError(errors));
    ASSERT_TRUE(declaration.IsSet());
    // Both messages are reported while the declaration is still accepted, so neither stops the
    // reading of what follows.
    EXPECT_EQ(MessageIds(errors), (std::vector<int>{725, 726}));
    XiResDllFunctionDefImp* f = Function("f");
    EXPECT_STREQ(f->GetEntryName().c_str(), "entry_f");
    EXPECT_FALSE(f->IsStandardCall());
    ASSERT_EQ(f->GetArgumentDeclarations().GetCount(), 2);
    auto* text = f->GetArgumentDeclarations().AtAs<XiResDllFunctionArgumentDecImp>(1);
    EXPECT_EQ(text->GetTypeCode(), kXiTypeVarString);
    // The builder passed false for this argument; a string argument is by reference regardless of
    // the flag.
    EXPECT_TRUE(text->IsByReference());
    EXPECT_EQ(f->GetResultType()->GetTypeCode(), kXiTypeVarString);
    // Two arguments and a result give two properties, so the result is not counted in the
    // signature.
    EXPECT_EQ(f->GetSignature()->GetPropertyCount(), 2);

    // The same library again is refused, its functions not added.
    DeclarationBuilder again;
    // The function name is new, so only the repeated library name can be the cause of the refusal.
    again.Library("libother.so").Function("g", "entry_g").EndFunction();
    EXPECT_TRUE(again.Read(context, XiError(errors)).IsEmpty());
    XiResFunctionDef g;
    context->FindFunction(g, XiString("g"));
    EXPECT_TRUE(g.IsEmpty());
}

} // namespace
