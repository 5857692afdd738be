/*
 * Definition nodes are built in memory, replayed through a TreeStream, read by a XiResourceImp and
 * passed to LoadStringTable; LookupString is then asked for the texts. The string table is shared
 * by the whole process, so the fixture empties it around each test. A loaded set goes back to its
 * stream for a text at lookup time, so a stream stays in use after the reader that loaded it has
 * gone. The tests use this to count reads, to look texts up in the middle of a load, and to look
 * one up while another is being read.
 */
#include <gtest/gtest.h>

#include "core/defs/resource_reader.h"
#include "core/defs/string_set.h"
#include "core/defs/scope.h"
#include "tests/core/defs/defs_test_support.h"

using namespace defstest;

namespace {

// Builds string-definition nodes and loads them through a stream that
// records where each text stands, as a project file does.
class StringSetTest : public ::testing::Test {
protected:
    // Emptied before the test as well as after it, because a set left in the table by other code
    // would change both the count of sets and the answers.
    void SetUp() override { ClearStringTable(); }
    void TearDown() override { ClearStringTable(); }

    XiResNode NewSource() { return NodeOf(schema_); }
    // A null id or text leaves that property out, which makes an incomplete definition. An empty
    // text "" is different: the property is there and holds nothing.
    void Define(const XiResNode& source, const int32_t* id, const char* text) {
        XiResNode definition = AddNode(source, stringDef_);
        if (id)
            AddValue(definition, idProp_, XiValue(*id));
        if (text)
            AddValue(definition, textProp_, XiValue(text));
    }
    // The reader ends with this call, but the set still reads through the stream. Each call
    // replaces stream_, so after two loads it refers to the stream of the second set only.
    void Load(const XiResNode& source, const XiError& errors) {
        stream_ = XiHandle<TreeStream>(new TreeStream(source, false, errors, true));
        XiResourceImp reader(XiResStream(stream_), schema_, XiMake<XiResScopeImp>(), errors,
                             nullptr, 0, 0, 1);
        LoadStringTable(reader);
    }
    static std::string Text(int32_t id) {
        XiString out;
        LookupString(out, id);
        return out.c_str();
    }

    XiHandle<XiResCompositePropertyImp> schema_ = Composite("Strings", -1);
    XiResProperty stringDef_ = Composite("StringDef", 14);
    XiResProperty idProp_ = Prop("Id", 3, kXiKindInteger);
    XiResProperty textProp_ = Prop("Text", 28, kXiKindString);
    XiHandle<TreeStream> stream_;
};

// Id 600 is empty in the first set, so the lookup goes on to the second; 700 is answered by the
// first; 800 is in neither and gives the placeholder made from its number.
TEST_F(StringSetTest, TextsAreReadAgainOnEveryLookupAndEmptyTextsFallThrough) {
    const int32_t six = 600, seven = 700;
    XiResNode first = NewSource();
    Define(first, &six, "");
    Define(first, &seven, "Seven %d");
    XiResNode second = NewSource();
    Define(second, &six, "Six hundred");
    XiHandle<XiErrorGroupImp> errors = XiMake<XiErrorGroupImp>(0);
    Load(first, errors);
    Load(second, errors);
    EXPECT_EQ(errors->GetErrorCount(), 0);
    EXPECT_EQ(XiStringTableCount(), 2);

    EXPECT_EQ(Text(600), "Six hundred");
    XiString formatted;
    LookupString(formatted, 700, 7);
    EXPECT_STREQ(formatted.c_str(), "Seven 7");
    EXPECT_EQ(Text(800), "String #800");
    // Set two was loaded last, so stream_ is its stream, and that set answers 600. One lookup must
    // therefore add exactly one read here.
    const int32_t readsBefore = stream_->reads_;
    Text(600);
    EXPECT_EQ(stream_->reads_, readsBefore + 1); // nothing cached
}

TEST_F(StringSetTest, FaultyDefinitionsAreReportedAndDropped) {
    const int32_t one = 1;
    XiResNode source = NewSource();
    Define(source, &one, "first");
    Define(source, &one, "second");
    // Repeats id 1 but has no text, and is expected to be reported as incomplete, not as a
    // duplicate.
    Define(source, &one, nullptr);
    Define(source, nullptr, "no id");
    XiResNode odd = AddNode(source, stringDef_);
    AddValue(odd, Prop("Other", 9, kXiKindLong), XiValue(int32_t(1)));
    AddValue(source, Prop("Stray", 15, kXiKindLong), XiValue(int32_t(2)));
    XiHandle<XiErrorGroupImp> errors = XiMake<XiErrorGroupImp>(0);
    Load(source, errors);
    // Each report carries the position of the definition concerned.
    EXPECT_EQ(Errors(errors),
              (std::vector<std::string>{
                  "101: Error in line 4 of file a.qnp: Duplicate string ID: 1",
                  "101: Error in line 7 of file a.qnp: Incomplete string property.",
                  "101: Error in line 9 of file a.qnp: Incomplete string property.",
                  "101: Error in line 12 of file a.qnp: Invalid property in string definition.",
                  "101: Error in line 11 of file a.qnp: Incomplete string property.",
                  "101: Error in line 13 of file a.qnp: Property Stray is not valid in Strings.",
              }));
    EXPECT_EQ(Text(1), "first");
}

// Looks a text up whenever an error reaches it.
class LookingReceiver : public XiErrorImp {
public:
    bool Report(int32_t code, const XiString& message) override {
        // The lookup comes before the base class stores the error, so it runs while
        // LoadStringTable is still at work.
        seen.push_back(Text(1));
        return XiErrorImp::Report(code, message);
    }
    static std::string Text(int32_t id) {
        XiString out;
        LookupString(out, id);
        return out.c_str();
    }
    std::vector<std::string> seen;
};

// Id 1 has already been read when the second definition is reported, yet the lookup made at that
// moment gets the placeholder. After the load the same lookup finds "one".
TEST_F(StringSetTest, ASetIsNotUsedWhileItLoads) {
    const int32_t one = 1;
    XiResNode source = NewSource();
    Define(source, &one, "one");
    Define(source, nullptr, nullptr); // reported while the set loads
    XiHandle<LookingReceiver> receiver = XiMake<LookingReceiver>();
    Load(source, receiver);
    EXPECT_EQ(receiver->seen, (std::vector<std::string>{"String #1"}));
    EXPECT_EQ(LookingReceiver::Text(1), "one");
}

TEST_F(StringSetTest, ALookupInsideTheSameSetsReadingGetsNoAnswer) {
    const int32_t one = 1, two = 2;
    XiResNode source = NewSource();
    Define(source, &one, "one");
    Define(source, &two, "two");
    XiHandle<XiErrorGroupImp> errors = XiMake<XiErrorGroupImp>(0);
    Load(source, errors);
    // A second set that answers for id 2 stands behind the first.
    XiStringTableAppend(new FixedStringSet({{2, "two from elsewhere"}}));

    // The stream reports while it reads the text again; its message needs
    // another text of the set that is reading.
    class ReportingStream : public TreeStream {
    public:
        using TreeStream::TreeStream;
        // Runs for every node read, during the load as well as during a lookup. If the reading set
        // answered the inner lookup itself, that would read this stream again and come back here
        // without end.
        bool ReadNode(const XiResProperty& parent, const XiHandle<XiResScopeImp>& context,
                      XiResNode& out) override {
            XiString inner;
            LookupString(inner, 2);
            innerTexts.push_back(inner.c_str());
            return TreeStream::ReadNode(parent, context, out);
        }
        std::vector<std::string> innerTexts;
    };
    XiHandle<ReportingStream> reporting(new ReportingStream(source, false, errors, true));
    ClearStringTable();
    {
        XiResourceImp reader(XiResStream(reporting), schema_, XiMake<XiResScopeImp>(), errors,
                             nullptr, 0, 0, 1);
        LoadStringTable(reader);
    }
    // Appended after the load, so it stands behind the reading set and is asked for id 2 only when
    // that set gives no answer.
    XiStringTableAppend(new FixedStringSet({{2, "two from elsewhere"}}));
    // The load filled the list too; emptying it leaves just the entry made by the single read of
    // the lookup for id 1.
    reporting->innerTexts.clear();
    XiString outer;
    LookupString(outer, 1);
    EXPECT_STREQ(outer.c_str(), "one");
    EXPECT_EQ(reporting->innerTexts, (std::vector<std::string>{"two from elsewhere"}));
}

} // namespace
