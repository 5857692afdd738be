#pragma once

// The definition text of a project's "QNTestSuite" file database, for the
// recorder's tests and its benchmark.

#include <string>

namespace testrectest {

// The test-suite tables as a project defines them.
// Without the foreign key the cycle rows are inserted unchecked, as SQLite
// inserts them with its foreign keys off.
inline std::string SuiteSchema(bool withForeignKey = true) {
    auto text = [](const char* name) {
        return std::string("Field{Name(") + name + ") DataType(VarString) Length(240) AllowNull(true)}";
    };
    auto number = [](const char* name) {
        return std::string("Field{Name(") + name + ") DataType(LongInt) AllowNull(true)}";
    };
    const char* subTexts[] = {"EventWindow", "FileName", "CopyFileName", "DatabaseName",
                              "FileFilter",  "FileType", "DialogTitle",  "FinalFileName"};
    const char* subNumbers[] = {"EventType",
                                "EventTime",
                                "EventKeyMode",
                                "EventMouseType",
                                "EventMouseX",
                                "EventMouseY",
                                "EventMouseButton",
                                "EventMouseDelta",
                                "EventKey",
                                "EventMenuTag",
                                "EventWindowInstance",
                                "EventMinimize",
                                "EventControlID",
                                "EventControlTabID",
                                "EventControlTabChanging",
                                "EventControlScrollPosition",
                                "EventControlScrollAction",
                                "PauseLength",
                                "ChosenColor"};
    std::string sub = "Table{Name(TestSubItem) " + text("TestClassID") + text("TestItemID") +
                      text("ApplicationID") + number("TestSubItemSequenceNbr");
    for (const char* name : subTexts)
        sub += text(name);
    for (const char* name : subNumbers)
        sub += number(name);
    sub += " Key{Part(TestClassID) Part(TestItemID) Part(ApplicationID) Part(TestSubItemSequenceNbr)}}";
    const std::string cycle =
        "Table{Name(TestCycleSubItem) " + text("TestCycleID") + text("BuildID") + text("TestClassID") +
        text("TestItemID") + text("ApplicationID") + number("TestSubItemSequenceNbr") + text("TestStatus") +
        " Key{Part(TestCycleID) Part(BuildID) Part(TestClassID) Part(TestItemID) Part(ApplicationID)"
        " Part(TestSubItemSequenceNbr)}" +
        (withForeignKey
             ? std::string(
                   " ForeignKey{Name(TestCycleSubItem2TestSubItem) Part(TestClassID) Part(TestItemID) "
                   "Part(ApplicationID)"
                   " Part(TestSubItemSequenceNbr) Table(TestSubItem)}")
             : std::string()) +
        "}";
    const std::string error = "Table{Name(ReplayError) " + number("ErrorNbr") + number("ErrorType") +
                              text("Message") + text("SavedFile") + text("NewFile") + number("NodeInfo") +
                              text("DiffFile") + number("BitmapHeight") + number("BitmapWidth") +
                              " Key{Part(ErrorNbr) Sequential(TRUE)}}";
    const std::string item = "Table{Name(TestItem) " + text("TestClassID") + text("TestItemID") +
                             number("TimingMode") + text("ApplicationID") +
                             " Key{Part(TestClassID) Part(TestItemID)}}";
    const std::string schemas =
        "Table{Name(Schemas) " + number("SchemaNbr") + text("SchemaName") + " Key{Part(SchemaName)}}";
    return "Name(QNTestSuite) " + sub + cycle + error + item + schemas;
}

} // namespace testrectest
