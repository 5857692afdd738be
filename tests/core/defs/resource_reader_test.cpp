/*
 * Checks how XiResourceImp walks a tree of properties, what its getters return and which errors it
 * reports. The first tests walk trees put together by hand; the later ones have the reader build
 * its tree from a TreeStream, with validation and references to other resources. Both fixtures
 * hand the reader an error group of their own, and a test compares the properties met and the
 * messages collected. Since that group keeps its messages between reads, a test that reads a
 * second time clears it first where the count matters.
 */
#include <gtest/gtest.h>

#include "core/blob.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_identifier.h"
#include "core/defs/scope.h"
#include "tests/core/defs/defs_test_support.h"

using namespace defstest;

namespace {

// What a walk met: the names of the properties stood on, "end" for a false.
std::vector<std::string> Walk(XiResourceImp& reader, int32_t steps, const char* reportUnknown = nullptr) {
    std::vector<std::string> seen;
    // The count is of calls to Next, not of properties. A false closes just the composite being
    // read, so the loop goes on after it, and a caller has to allow one step for the end of each
    // composite entered.
    for (int32_t i = 0; i < steps; ++i) {
        if (!reader.Next()) {
            seen.push_back("end");
            continue;
        }
        XiString name;
        reader.PropertyDisplayName(name);
        seen.push_back(name.c_str());
        // The report is made while the reader still stands on the property, since the following
        // Next depends on it: a composite reported as unknown is not entered.
        if (reportUnknown && name == reportUnknown)
            reader.ReportUnknownProperty();
    }
    return seen;
}

class ReaderTest : public WithMessageTexts {
protected:
    // root > A, B { C }, D
    void SetUp() override {
        // This override hides the base class's set-up from the test runner, so it has to be called
        // here.
        WithMessageTexts::SetUp();
        root_ = XiMake<XiResNodeImp>(schema_, 1, true);
        AddValue(root_, a_, XiValue("alpha"));
        // AddNode returns the new node, which lets C be hung below B instead of below the root.
        XiResNode b = AddNode(root_, b_);
        AddValue(b, c_, XiValue(int32_t(3)));
        AddValue(root_, d_, XiValue(true));
    }

    XiHandle<XiErrorGroupImp> errors_ = XiMake<XiErrorGroupImp>(0);
    // Member initializers run before SetUp, so the properties exist by the time the tree is built
    // from them. The numbers given here are what lookups such as FindChild(b, 2) go by.
    XiResProperty schema_ = Composite("Root", -1);
    XiResProperty a_ = Prop("A", 1, kXiKindString);
    XiResProperty b_ = Composite("B", 2);
    XiResProperty c_ = Prop("C", 3, kXiKindInteger);
    XiResProperty d_ = Prop("D", 4, kXiKindBoolean);
    XiResNode root_;
};

TEST_F(ReaderTest, WalksCompositesDepthFirstAndReportsReadingPastTheEnd) {
    XiResourceImp reader(root_, errors_);
    // The first "end" closes B and puts the reader back in the root, where D follows; the second
    // closes the root. Neither is an error. Only a further call, the seventh, is reported.
    EXPECT_EQ(Walk(reader, 6), (std::vector<std::string>{"A", "B", "C", "end", "D", "end"}));
    EXPECT_EQ(errors_->GetErrorCount(), 0);
    EXPECT_FALSE(reader.Next());
    EXPECT_EQ(Errors(errors_), (std::vector<std::string>{"101: Read past the end"}));

    // Rewinding also works after the end was passed: the walk starts again at A.
    reader.Rewind();
    EXPECT_EQ(Walk(reader, 2), (std::vector<std::string>{"A", "B"}));
}

TEST_F(ReaderTest, AnUnknownCompositeIsPassedOver) {
    XiResourceImp reader(root_, errors_);
    // B itself is met, but the next step goes to D. As B is never entered, neither C nor an "end"
    // for B takes up a step, and four steps reach the end of the root.
    EXPECT_EQ(Walk(reader, 4, "B"), (std::vector<std::string>{"A", "B", "D", "end"}));
    EXPECT_EQ(Errors(errors_), (std::vector<std::string>{"101: Unknown property B in Root"}));
}

TEST_F(ReaderTest, SkipRestEndsTheComposite) {
    XiResNode b;
    root_->FindChild(b, 2);
    // E gives SkipRest something to skip. With C as the last child, the next step would be "end"
    // with or without the call.
    AddValue(b, Prop("E", 5, kXiKindLong), XiValue(int32_t(1)));
    XiResourceImp reader(root_, errors_);
    EXPECT_EQ(Walk(reader, 3), (std::vector<std::string>{"A", "B", "C"}));
    reader.SkipRest();
    // The first step closes B without showing E, the second goes on to D in the parent, and the
    // third closes the root.
    EXPECT_EQ(Walk(reader, 3), (std::vector<std::string>{"end", "D", "end"}));
}

TEST_F(ReaderTest, PassOverPropertiesAndHintCollectionsAreNeverSeen) {
    XiResNode root = XiMake<XiResNodeImp>(schema_, 1, true);
    AddValue(root, a_, XiValue("alpha"));
    AddValue(root, Prop("Skip", 1848, kXiKindLong), XiValue(int32_t(1)));
    XiResNode hints = AddNode(root, Composite("Hints", 1849));
    AddValue(hints, Prop("Hint", 1850, kXiKindName), XiValue("h"));
    // The same number is used once with a child and once without, so the composite has to be
    // passed over in both cases. Neither one leaves an "end" in the walk.
    AddNode(root, Composite("NoHints", 1849));
    AddValue(root, d_, XiValue(true));
    XiResourceImp reader(root, errors_);
    EXPECT_EQ(Walk(reader, 3), (std::vector<std::string>{"A", "D", "end"}));
    EXPECT_EQ(errors_->GetErrorCount(), 0);
}

TEST_F(ReaderTest, NextInOrderFollowsSourcePositions) {
    XiResNode root = XiMake<XiResNodeImp>(schema_, 1, true);
    // The second arguments, 5 and 1, run against the order in which the nodes are added, so the
    // two orders can be told apart. NextInOrder gives 7 and then 8, the order of adding.
    XiResNode late = NodeOf(Prop("Late", 7, kXiKindLong), 5);
    XiResNode early = NodeOf(Prop("Early", 8, kXiKindLong), 1);
    root->AddChild(late, kXiLinkParent);  // position 0, sorted last
    root->AddChild(early, kXiLinkParent); // position 1, sorted first
    XiResourceImp reader(root, errors_);
    ASSERT_TRUE(reader.NextInOrder());
    EXPECT_EQ(reader.GetKeywordId(), 7);
    ASSERT_TRUE(reader.NextInOrder());
    EXPECT_EQ(reader.GetKeywordId(), 8);
    EXPECT_FALSE(reader.NextInOrder());
}

TEST_F(ReaderTest, GettersCheckTheKindAndReturnDefaults) {
    XiResourceImp reader(root_, errors_);
    ASSERT_TRUE(reader.Next()); // A, a string
    // A getter of the wrong kind returns its default and reports, but does not move the reader, so
    // GetString can still fetch "alpha" from the same property. String and name count as different
    // kinds, hence the second error for A.
    EXPECT_EQ(reader.GetInteger(), 0);
    EXPECT_STREQ(reader.GetName().c_str(), "");
    EXPECT_STREQ(reader.GetString().c_str(), "alpha");
    ASSERT_TRUE(reader.Next()); // B, a composite
    EXPECT_FALSE(reader.GetBoolean());
    // Asking a composite whether it is one reports nothing; the same question put to C below does.
    EXPECT_TRUE(reader.ExpectComposite());
    ASSERT_TRUE(reader.Next()); // C
    EXPECT_FALSE(reader.ExpectComposite());
    EXPECT_EQ(reader.GetInteger(), 3);
    // This false is the end of B. It has to be consumed before D can be reached, and it adds no
    // error.
    EXPECT_FALSE(reader.Next());
    ASSERT_TRUE(reader.Next()); // D
    EXPECT_TRUE(reader.GetBoolean());
    EXPECT_EQ(Errors(errors_),
              (std::vector<std::string>{"101: Wrong kind for A", "101: Wrong kind for A",
                                        "101: B is not simple", "101: C is not a composite"}));
}

TEST_F(ReaderTest, ReportsNameUnnamedPropertiesByNumberAndCarryTheirPosition) {
    // Both names are left empty so that the messages must fall back on numbers: 42 for the
    // property and 9 for the composite around it.
    XiResNode root = XiMake<XiResNodeImp>(Composite("", 9), 1, true);
    XiResNode node = AddValue(root, Prop("", 42, kXiKindLong), XiValue(int32_t(7)));
    node->SetSourceReference(XiMake<XiResFileReferenceImp>(XiString("a.qnp"), 12, XiString()));
    XiResourceImp reader(root, errors_);
    ASSERT_TRUE(reader.Next());
    reader.ReportUnknownProperty();
    reader.ReportBadValue();
    reader.ReportError(XiString("x"));
    // Unlike the three reports before it, this one keeps the caller's code and text and gets no
    // position in front.
    reader.Report(7, XiString("as it is"));
    EXPECT_EQ(Errors(errors_),
              (std::vector<std::string>{
                  "101: Error in line 12 of file a.qnp: Unknown property number 42 in number 9",
                  "101: Error in line 12 of file a.qnp: Bad value \"7\" for number 42",
                  "101: Error in line 12 of file a.qnp: x", "7: as it is"}));

    // A receiver kept for later errors puts the position in front and passes them on.
    XiError later;
    reader.MakeErrorReference(later);
    ASSERT_TRUE(later.HoldsKind<XiErrorReferenceImp>());
    // The code 55 is passed on unchanged while the text gains the position. The group's GetMessage
    // and GetCode then answer for this latest report, not for the four before it.
    later->Report(55, XiString("late"));
    EXPECT_STREQ(errors_->GetMessage().c_str(), "Error in line 12 of file a.qnp: late");
    EXPECT_EQ(errors_->GetCode(), 55);
    XiResErrorReference reference;
    reader.GetSourceReference(reference);
    EXPECT_TRUE(reference.HoldsKind<XiResFileReferenceImp>());
}

TEST_F(ReaderTest, AReaderOverASimpleNodeEndsAtOnce) {
    XiResNode simple = NodeOf(a_);
    XiResourceImp reader(simple, errors_);
    // A node without children has nothing to enter, so the first false is already the regular end
    // and is not reported.
    EXPECT_FALSE(reader.Next());
    EXPECT_EQ(errors_->GetErrorCount(), 0);
}

TEST_F(ReaderTest, AReaderOverASubNodeStaysInsideIt) {
    XiResNode b;
    root_->FindChild(b, 2);
    XiResourceImp reader(b, errors_);
    // The end of B is the end for this reader, though B has a parent with D still to come. One
    // more call counts as reading past the end, just as it does at a root.
    EXPECT_EQ(Walk(reader, 2), (std::vector<std::string>{"C", "end"}));
    EXPECT_FALSE(reader.Next());
    EXPECT_EQ(Errors(errors_), (std::vector<std::string>{"101: Read past the end"}));
}

TEST_F(ReaderTest, ValuesAsExpressions) {
    XiResNode root = XiMake<XiResNodeImp>(schema_, 1, true);
    AddValue(root, Prop("Name", 1, kXiKindName), XiValue("total"));
    AddValue(root, Prop("Count", 2, kXiKindLong), XiValue(int32_t(4)));
    AddNode(root, Prop("Empty", 3, kXiKindExpression));
    XiResProperty optional = Prop("Optional", 4, kXiKindExpression);
    // This setting makes an empty expression acceptable. Both empty nodes give an empty value, but
    // only the one without the setting adds "Empty expression" to the errors.
    optional->SetExpressionA(1);
    AddNode(root, optional);
    XiResourceImp reader(root, errors_);
    ASSERT_TRUE(reader.Next());
    XiExpr name = reader.GetValue();
    // A name turns into an identifier expression carrying that name, while the integer below
    // becomes a constant.
    ASSERT_TRUE(name.HoldsKind<XiExprIdentifierImp>());
    EXPECT_STREQ(XiHandle<XiExprIdentifierImp>::Cast(name)->GetName().c_str(), "total");
    ASSERT_TRUE(reader.Next());
    XiExpr count = reader.GetValue();
    ASSERT_TRUE(count.IsSet());
    EXPECT_TRUE(count->IsConstant());
    ASSERT_TRUE(reader.Next());
    EXPECT_TRUE(reader.GetValue().IsEmpty());
    ASSERT_TRUE(reader.Next());
    EXPECT_TRUE(reader.GetValue().IsEmpty());
    EXPECT_EQ(Errors(errors_), (std::vector<std::string>{"101: Empty expression"}));
}

TEST_F(ReaderTest, TakingTheFirstProperty) {
    XiResNode message = XiMake<XiResNodeImp>(schema_, 1, true);
    AddValue(message, Prop("Tag", 10, kXiKindString), XiValue("hello"));
    AddValue(message, Prop("Code", 11, kXiKindLong), XiValue(int32_t(77)));
    XiResourceImp reader(message, errors_);
    XiString text;
    reader.TakeFirstString(text, 11); // not the first: nothing taken
    EXPECT_STREQ(text.c_str(), "");
    // A number that does not match the first child gives -1 and leaves the tree alone, so both
    // children are still there.
    EXPECT_EQ(reader.TakeFirstLong(11), -1);
    EXPECT_EQ(message->GetChildCount(), 2);
    // Taking removes the child from the message. That makes Code the first one, and the same
    // request for 11 that failed above now gives 77.
    reader.TakeFirstString(text, 10);
    EXPECT_STREQ(text.c_str(), "hello");
    EXPECT_EQ(reader.TakeFirstLong(11), 77);
    // Without children there is nothing to read through.
    EXPECT_EQ(reader.TakeFirstLong(11), -1);
    // The text still holds "hello" here, so the empty result shows that the output is cleared when
    // nothing can be taken.
    reader.TakeFirstString(text, 10);
    EXPECT_STREQ(text.c_str(), "");
    EXPECT_EQ(message->GetChildCount(), 0);
}

// ---------------------------------------------------------------------------
// Reading trees from streams.

class StreamReadTest : public WithMessageTexts {
protected:
    // The returned pointer is owned by reader_. A further Read replaces that reader, so a pointer
    // from an earlier call must not be used afterwards. The stream stays in stream_ for tests that
    // look at what was read from it.
    XiResourceImp* Read(const XiResNode& source, bool text, uint8_t validate = 2,
                        XiResResourceProvider* provider = nullptr) {
        stream_ = XiHandle<TreeStream>(new TreeStream(source, text, errors_));
        reader_ = XiMake<XiResourceImp>(XiResStream(stream_), schema_, XiMake<XiResScopeImp>(),
                                        errors_, provider, 0, validate, 1);
        return reader_.Get();
    }

    XiHandle<XiErrorGroupImp> errors_ = XiMake<XiErrorGroupImp>(0);
    XiHandle<XiResCompositePropertyImp> schema_ = Composite("Project", -1);
    XiHandle<TreeStream> stream_;
    XiResource reader_;
};

TEST_F(StreamReadTest, ReadsTheWholeTreeAndStandsOnTheRoot) {
    XiResProperty window = Composite("Window", 1);
    XiResProperty title = Prop("Title", 2, kXiKindString);
    XiResNode source = NodeOf(schema_);
    XiResNode w = AddNode(source, window);
    AddValue(w, title, XiValue("one"));
    AddValue(source, Prop("Version", 3, kXiKindLong), XiValue(int32_t(2)));
    XiResourceImp* reader = Read(source, false);
    // The count is already 1 before the first Next: the tree is read while the reader is
    // constructed, not during the walk.
    EXPECT_EQ(stream_->endReads_, 1);
    EXPECT_STREQ(reader->GetSourceName().c_str(), "a.qnp");
    EXPECT_TRUE(reader->GetRoot()->IsRoot());
    EXPECT_TRUE(reader->GetRoot()->SourceReferenceField().IsSet());
    EXPECT_EQ(Walk(*reader, 5), (std::vector<std::string>{"Window", "Title", "end", "Version", "end"}));
    EXPECT_EQ(errors_->GetErrorCount(), 0);
}

TEST_F(StreamReadTest, ARepeatedSinglePropertyInTextIsReportedAndDropped) {
    XiResProperty title = Prop("Title", 2, kXiKindString);
    XiResProperty box = Composite("Box", 3);
    box->AddProperty(Prop("Inner", 4, kXiKindLong), 0);
    XiResNode source = NodeOf(schema_);
    AddValue(source, title, XiValue("first"));
    AddValue(source, title, XiValue("second"));
    AddNode(source, box);
    // The first Box is empty and the repeated one is not, so an "Inner" in the walk could only
    // have come from the dropped composite.
    XiResNode again = AddNode(source, box);
    AddValue(again, Prop("Inner", 4, kXiKindLong), XiValue(int32_t(1)));
    AddValue(source, Prop("After", 5, kXiKindLong), XiValue(int32_t(9)));

    XiResourceImp* reader = Read(source, true);
    // The lines are those of the repeated properties: the second Title is the second child of the
    // source, the second Box the fourth.
    EXPECT_EQ(Errors(errors_),
              (std::vector<std::string>{"101: Error in line 2 of file a.qnp: Repeated Title in Project",
                                        "101: Error in line 4 of file a.qnp: Repeated Box in Project"}));
    // The first occurrences stay; the repeated composite's contents do not
    // surface under the parent.
    EXPECT_EQ(Walk(*reader, 5), (std::vector<std::string>{"Title", "Box", "end", "After", "end"}));
    reader->Rewind();
    reader->Next();
    EXPECT_STREQ(reader->GetString().c_str(), "first");

    // Binary sources are not checked.
    errors_->Clear();
    XiResourceImp* binary = Read(source, false);
    // All five children are kept: Title twice, Box twice and After.
    EXPECT_EQ(binary->GetRoot()->GetChildCount(), 5);
    EXPECT_EQ(errors_->GetErrorCount(), 0);
}

TEST_F(StreamReadTest, MissingRequiredPropertiesDropTheirComposite) {
    XiResProperty box = Composite("Box", 3);
    XiResProperty size = Prop("Size", 4, kXiKindLong);
    size->SetRequired(true);
    box->AddProperty(size, 0);
    XiResNode source = NodeOf(schema_);
    AddNode(source, box);
    XiResNode complete = AddNode(source, box);
    AddValue(complete, size, XiValue(int32_t(1)));
    // Without this the second Box would be dropped as a repetition. The nodes share the property,
    // so setting it after they were added still counts, as long as it comes before Read.
    box->SetRepeatable(true);
    XiResourceImp* reader = Read(source, true);
    EXPECT_EQ(Errors(errors_),
              (std::vector<std::string>{"101: Error in line 1 of file a.qnp: Missing Size in Box"}));
    // The Box without Size is gone and the complete one remains.
    EXPECT_EQ(reader->GetRoot()->GetChildCount(), 1);

    errors_->Clear();
    Read(source, true, 0); // without validation only composites below the root are checked
    EXPECT_EQ(errors_->GetErrorCount(), 1);
}

// A provider with one resource, read from a node of its own.
class OneResourceProvider : public XiResResourceProvider {
public:
    bool ResolvesReferences() const override { return resolve; }
    // The handle is given out by reference, so a caller can put another receiver in its place
    // during loading. The test checks that the first one is back afterwards.
    XiError& ProviderErrors() override { return errors; }
    void ReadResourceAs(XiResource& out, const XiString& name, const XiResProperty&) override {
        askedFor = name.c_str();
        errors->Report(103, XiString("while loading"));
        // The output is emptied first, so a name other than "Shared" leaves it empty. The message
        // above is reported in either case.
        out.Reset();
        if (name == "Shared")
            out = XiMake<XiResourceImp>(resource, errors);
    }

    bool resolve = true;
    XiError errors;
    XiResNode resource;
    std::string askedFor;
};

TEST_F(StreamReadTest, AResourceReferenceIsSplicedIn) {
    XiResProperty reference = Prop("IncludeResource", kXiKwResourceReference, kXiKindName);
    reference->SetRepeatable(true);
    XiResProperty color = Prop("Color", 6, kXiKindLong);
    XiResNode source = NodeOf(schema_);
    AddValue(source, Prop("Before", 5, kXiKindLong), XiValue(int32_t(1)));
    AddValue(source, reference, XiValue("Shared"));

    OneResourceProvider provider;
    XiHandle<XiErrorGroupImp> projectErrors = XiMake<XiErrorGroupImp>(0);
    // This has to be set before Read, because ReadResourceAs reports through the handle without
    // checking it.
    provider.errors = projectErrors;
    provider.resource = NodeOf(Composite("Shared", 50));
    AddValue(provider.resource, color, XiValue(int32_t(255)));

    XiResourceImp* reader = Read(source, true, 2, &provider);
    EXPECT_EQ(provider.askedFor, "Shared");
    // Color stands directly in the root where the reference was. The composite "Shared" around it
    // does not appear, nor does an extra "end".
    EXPECT_EQ(Walk(*reader, 3), (std::vector<std::string>{"Before", "Color", "end"}));
    EXPECT_EQ(reader->GetRoot()->ChildAt(1)->GetOrder(), 99); // numbered by the stream
    // The errors of loading reach the receiver in use before the splice.
    EXPECT_EQ(Errors(projectErrors), (std::vector<std::string>{"103: while loading"}));
    EXPECT_EQ(provider.errors.Get(), projectErrors.Get());

    // When the provider does not resolve references, the reference stays in the tree as an
    // ordinary property.
    provider.resolve = false;
    reader = Read(source, true, 2, &provider);
    EXPECT_EQ(Walk(*reader, 2), (std::vector<std::string>{"Before", "IncludeResource"}));
}

} // namespace
