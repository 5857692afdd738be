/*
 * Checks the file, directory and drive lists against real folders on disk. Most tests make
 * entries, build a list from a short definition text, have it read the folder and compare the
 * column texts seen through the list's view. The process's current directory is shared state: the
 * lists read it, choosing a row can move it, and the fixture puts it back. Changes on disk take
 * two steps, first a flag raised while Await runs the posted work, then the application's
 * pending-work pass, which reads the folder again.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/xin_services.h"
#include "db/core/database.h"
#include "db/core/domain.h"
#include "db/core/memory_table.h"
#include "platform/os/post_queue.h"
#include "runtime/app/context.h"
#include "runtime/data/file_lists.h"
#include "runtime/data/file_views.h"
#include "script/model/script_variable.h"
#include "tests/runtime/app/runtime_test_support.h"
#include "tests/runtime/data/file_system_test_support.h"
#include "xin/services/change_notification.h"

namespace {

using dbtest::AddSimple;
using dbtest::Group;
using dbtest::Simple;
using fstest::Await;
using fstest::TextOf;
using fstest::Touch;

// The tree that definition texts are parsed against; a property must be listed here before a test
// can write it. Odd is there only to be accepted by the parser and then left unread by the list.
XiHandle<XiResCompositePropertyImp> ListSchema() {
    auto root = XiMake<XiResCompositePropertyImp>(XiString("List"), -1);
    AddSimple(*root, {{"TableName", 3340, kXiKindName},
                      {"Extension", 3468, kXiKindExpression},
                      {"Pattern", 3469, kXiKindExpression},
                      {"WithDate", 3471, kXiKindBoolean},
                      {"Odd", 2999, kXiKindName}});
    // Target lies inside a group of its own, so a definition has to write Targets{Target(Chosen)}.
    auto targets = Group("Targets", 3499);
    targets->AddProperty(Simple("Target", 3495, kXiKindExpression), 0);
    root->AddProperty(XiResProperty(targets), 0);
    return root;
}

// Fixture for lists that stand alone, without a window. It relies on the base class for the root
// context, the definitions and the error group that Make uses.
class FileListTest : public runtimetest::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // Taken after the base set-up, so it names the directory the base leaves current. Tests
        // compare with it as well as return to it.
        start_ = std::filesystem::current_path();
        // SetUp runs before each test, but the static flag lets the registration happen once per
        // process.
        static bool registered = false;
        if (!registered)
            RegisterFileSystemLists();
        registered = true;
    }
    void TearDown() override {
        // The directory goes back before the base tears down, as a test may have left the process
        // in a subfolder or in the root.
        std::filesystem::current_path(start_);
        XinChangeNotificationStop();
        RuntimeTest::TearDown();
    }
    // Parses the text and constructs the list directly; whatever the reader complains about lands
    // in errors. Binding and filling are left to the test: BindNames where expressions need their
    // names, then Refill or Refresh to read the folder.
    template <class List> XiHandle<List> Make(const std::string& text) {
        XiResource reader = dbtest::ReaderOf(text, ListSchema(), definitions, errors);
        return XiHandle<List>(new List(*reader, nullptr));
    }
    // The texts of the column of every row of the list's view, joined by blanks.
    static std::string Column(const XiCvListImp& list, int32_t column) {
        std::string out;
        XiDbRowGroup row;
        const XiDbView& view = list.GetView();
        // Makes the walk start from the table's present rows instead of those of an earlier walk.
        // It does not make the list read the folder, which is why a test can still see the old
        // names before the pass.
        view->Invalidate();
        for (bool more = view->First(row); more; more = view->Next(row, row))
            out += (out.empty() ? "" : " ") + TextOf(row->GetFirstRow()->ColumnAt(column)->GetValue());
        return out;
    }
    // Walks the view until the first column equals the name and returns a copy of that row group.
    // The copy matters because the view writes each step into the same group.
    static XiDbRowGroup RowNamed(const XiCvListImp& list, const char* name) {
        XiDbRowGroup row;
        const XiDbView& view = list.GetView();
        for (bool more = view->First(row); more; more = view->Next(row, row))
            if (TextOf(row->GetFirstRow()->ColumnAt(0)->GetValue()) == name)
                return XiMake<XiDbRowGroupImp>(*row);
        // An unset handle means that no row has the name. Tests hand it on to SelectRow as a
        // choice that must be refused.
        return XiDbRowGroup();
    }
    std::filesystem::path start_;
};

// With no TableName the list calls its table file_list and keeps it in the work database of the
// root context. The order of the columns matters to the other tests, which address them by
// position: 0 key, 1 name, 2 date, 3 selected.
TEST_F(FileListTest, TheFileListMakesItsTableInTheWorkDatabase) {
    auto list = Make<XiCvFileListImp>("Odd(x) WithDate(false)");
    const XiHandle<XiDbTableImp>& table = list->GetTable();
    ASSERT_TRUE(table.IsSet());
    EXPECT_STREQ(table->GetName().c_str(), "file_list");
    XiDbDatabase work;
    GetWorkDatabaseOf(work, &Root());
    ASSERT_TRUE(work.IsSet());
    EXPECT_EQ(table->GetDatabase(), work.Get());
    struct Expected {
        const char* name;
        int32_t type;
        const char* heading;
    } fields[] = {{"key_field", 3, ""},
                  {"file_name", 1, "File Name"},
                  {"date_time", 7, "Date/Time"},
                  {"selected", 6, "Selected"}};
    ASSERT_EQ(table->GetFieldCount(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(fields[i].name);
        const XiDbFieldImp& field = *table->FieldAt(i);
        EXPECT_STREQ(field.GetName().c_str(), fields[i].name);
        EXPECT_EQ(field.GetValueType()->GetTypeCode(), fields[i].type);
        EXPECT_STREQ(field.GetHeading().c_str(), fields[i].heading);
    }
    EXPECT_EQ(static_cast<XiDbDomainImp&>(*table->FieldAt(1)->GetValueType()).GetNumber(), 256);
    XiDbKey key;
    table->GetPrimaryKey(key);
    ASSERT_TRUE(key.IsSet());
    EXPECT_STREQ(key->GetName().c_str(), "Primary");
    EXPECT_TRUE(key->IsSequential());
    // The property nobody reads is reported; the one after it is read.
    const std::vector<dbtest::Reported> reported = dbtest::ReportedOf(errors);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].id, 618);
}

// An empty pattern with an empty extension accepts any name, and an extension alone is compared
// without regard to case. The pair rep and report shows that a closing star needs at least one
// character: rep* takes report but not rep.
TEST_F(FileListTest, PatternsMatchByTheirPartsIgnoringCase) {
    struct Case {
        const char* name;
        const char* extension;
        const char* pattern;
        bool accepted;
    } cases[] = {
        {"a.txt", "", "*.txt", true},
        {"a.doc", "", "*.txt", false},
        {"rep", "", "rep*", false},
        {"report", "", "rep*", true},
        {"ABC", "", "a?c", true},
        {"REPORT.TXT", "", "report.txt", true},
        {"report.txt2", "", "report.txt", false},
        {"c.doc", "doc", "", true},
        {"c.DOC", "doc", "", true},
        {"c.txt", "doc", "", false},
        {"anything", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.pattern + " " + c.extension);
        XiString namePart, extensionPart;
        const std::string pattern = c.pattern;
        // MatchFileName wants the pattern in two parts, cut at the first dot, with the dot staying
        // on the name part. So *.txt becomes "*." and "txt", while rep* has no dot and gives
        // "rep*" and an empty extension part.
        const size_t dot = pattern.find('.');
        namePart = XiString(dot == std::string::npos ? pattern.c_str() : pattern.substr(0, dot + 1).c_str());
        extensionPart = XiString(dot == std::string::npos ? "" : pattern.substr(dot + 1).c_str());
        EXPECT_EQ(
            XiCvFileListImp::MatchFileName(XiString(c.name), XiString(c.extension), namePart, extensionPart),
            c.accepted);
    }
}

TEST_F(FileListTest, TheListShowsTheMatchingFilesOfTheCurrentDirectory) {
    for (const char* name : {"a.txt", "B.TXT", "c.doc", "report.txt2"})
        Touch(name);
    // A directory whose name fits *.txt; it is in no expected result, since the list shows files
    // only.
    std::filesystem::create_directory("folder.txt");
    struct Case {
        const char* definition;
        const char* names;
    } cases[] = {
        {"Pattern(\"*.txt\")", "a.txt B.TXT"},
        {"Extension(\"*.doc\")", "c.doc"},
        {"Pattern(\"report.txt\")", ""},
        {"WithDate(false)", "a.txt B.TXT c.doc report.txt2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        // The index of the case goes into the table name, files_0 to files_3. With one shared name
        // a later list would take over the table that an earlier one left in the work database.
        auto list = Make<XiCvFileListImp>(std::string("TableName(files_") + std::to_string(&c - cases) +
                                          ") " + c.definition);
        // Pattern and Extension are expressions, so their names are bound before the refill needs
        // the values.
        list->BindNames(XiHandle<XiResVariableContextImp>(&Root()));
        list->Refill();
        EXPECT_EQ(Column(*list, 1), c.names);
    }
}

TEST_F(FileListTest, KeysCountInListingOrderAndTheDateIsFilledOnlyWhenAsked) {
    Touch("one.txt");
    Touch("two.txt");
    auto plain = Make<XiCvFileListImp>("TableName(plain) WithDate(false)");
    plain->Refill();
    EXPECT_EQ(Column(*plain, 0), "1 2");
    EXPECT_EQ(Column(*plain, 2), "null null");
    EXPECT_EQ(Column(*plain, 3), "null null");
    auto dated = Make<XiCvFileListImp>("TableName(dated) WithDate(true)");
    dated->Refill();
    XiDbRowGroup row;
    ASSERT_TRUE(dated->GetView()->First(row));
    XiHandle<XiDateTimeImp> when;
    row->GetFirstRow()->ColumnAt(2)->GetValue().AsDateTime(when);
    // The list gives local time, so the clock is read through localtime_r. tm_year counts from
    // 1900, hence the addition; year and day are enough to show that the date is the file's and
    // not a default.
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    EXPECT_EQ(when->GetYear(), parts.tm_year + 1900);
    EXPECT_EQ(when->GetDay(), parts.tm_mday);
}

// A table of the right name that is already in the work database is used as it is. Its fields are
// called id, what and when and there is no fourth one, so the list can only fill it by position:
// key, name, date.
TEST_F(FileListTest, AProjectsOwnTableIsFilledByPosition) {
    XiDbDatabase work;
    GetWorkDatabaseOf(work, &Root());
    auto own = XiMake<XiDbMemoryTableImp>(XiString("file_list"), work.Get(), false);
    for (auto [name, type] : std::vector<std::pair<const char*, int32_t>>{
             {"id", kXiTypeLongInt}, {"what", kXiTypeVarString}, {"when", kXiTypeDateTime}})
        ASSERT_TRUE(own->AddField(
            XiMake<XiDbFieldImp>(XiString(name), XiValueType(XiMake<XiDbDomainImp>(type))), true));
    auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
    key->SetSequential(true);
    key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(own->FieldAt(0)), false));
    ASSERT_TRUE(own->AddKey(key));
    // The table has to be in the database before the list is made, or the list would create its
    // own file_list.
    ASSERT_TRUE(work->AddTable(XiHandle<XiDbTableImp>(own)));
    Touch("only.txt");
    auto list = Make<XiCvFileListImp>("WithDate(true)");
    EXPECT_EQ(list->GetTable().Get(), own.Get());
    list->Refill();
    EXPECT_EQ(Column(*list, 1), "only.txt");
    EXPECT_NE(Column(*list, 2), "null");
}

// The watcher only raises the list's flag and marks the root context; the rows stay as they were.
// The pass then reads the folder again and lowers the flag.
TEST_F(FileListTest, ATouchInTheWatchedFolderReReadsAtTheNextPass) {
    Touch("first.txt");
    auto list = Make<XiCvFileListImp>("WithDate(false)");
    list->Refill();
    ASSERT_TRUE(list->IsWatching());
    EXPECT_EQ(list->GetWatchKinds(), 17u);
    EXPECT_EQ(Column(*list, 1), "first.txt");
    // The zero result proves that the file was made, so a wait that fails below is down to the
    // watch and not to the command.
    ASSERT_EQ(std::system("touch later.txt"), 0);
    ASSERT_TRUE(Await([&] { return list->IsChanged(); }));
    EXPECT_TRUE(Root().Requests().IsChangePending());
    EXPECT_EQ(Column(*list, 1), "first.txt") << "nothing is read before the pass";
    application->ProcessPendingRequests();
    EXPECT_FALSE(list->IsChanged());
    EXPECT_EQ(Column(*list, 1), "first.txt later.txt");
}

TEST_F(FileListTest, ChoosingTheParentInTheDirectoryListMovesTheFileListToo) {
    std::filesystem::create_directory("inner");
    std::filesystem::create_directory("inner/deeper");
    Touch("outer.txt");
    Touch("inner/inside.txt");
    // Starting one level down makes the parent equal to start_, which the checks after the choice
    // rely on.
    std::filesystem::current_path("inner");
    auto folders = Make<XiCvDirListImp>("TableName(Folders) Targets{Target(Chosen)}");
    auto chosen = XiMake<XiResVariableImp>(XiString("Chosen"), XiValue(""));
    // Target(Chosen) names this variable, so it must be in the root context before BindNames looks
    // it up.
    ASSERT_TRUE(Root().AddVariable(chosen, false));
    folders->BindNames(XiHandle<XiResVariableContextImp>(&Root()));
    auto files = Make<XiCvFileListImp>("WithDate(false)");
    folders->Refresh();
    files->Refill();
    EXPECT_EQ(Column(*folders, 0), ". .. deeper");
    EXPECT_EQ(folders->GetWatchKinds(), 19u);
    EXPECT_FALSE(folders->IsRowMarked(0));
    EXPECT_EQ(Column(*files, 1), "inside.txt");

    // SelectRow returns false here although the move succeeds. The new directory, the text in
    // Chosen and the pending change show that the choice took effect; the drive list, by contrast,
    // returns true for its root row.
    EXPECT_FALSE(folders->SelectRow(RowNamed(*folders, "..")));
    EXPECT_EQ(std::filesystem::current_path(), start_);
    EXPECT_EQ(TextOf(chosen->GetValueHandle()), "..");
    EXPECT_TRUE(Root().Requests().IsChangePending());
    application->ProcessPendingRequests();
    EXPECT_EQ(Column(*files, 1), "outer.txt");
    EXPECT_EQ(Column(*folders, 0), ". .. inner");

    // A folder that cannot be entered leaves everything as it was.
    EXPECT_FALSE(folders->SelectRow(RowNamed(*folders, "gone")));
    EXPECT_EQ(std::filesystem::current_path(), start_);
}

// Without a TableName the table is called Drives, and its row is there without a Refresh or
// Refill. A refused choice returns false and leaves the target variable empty; an accepted one
// moves the process and then shows in the variable.
TEST_F(FileListTest, TheDriveListHoldsTheRootAndChoosingItMakesItCurrent) {
    auto drives = Make<XiCvDriveListImp>("Targets{Target(Drive)}");
    EXPECT_STREQ(drives->GetTableName().c_str(), "Drives");
    EXPECT_EQ(Column(*drives, 0), "/");
    EXPECT_EQ(drives->GetTable()->FieldAt(0)->GetValueType()->GetTypeCode(), kXiTypeString);
    auto drive = XiMake<XiResVariableImp>(XiString("Drive"), XiValue(""));
    ASSERT_TRUE(Root().AddVariable(drive, false));
    drives->BindNames(XiHandle<XiResVariableContextImp>(&Root()));
    EXPECT_FALSE(drives->SelectRow(XiDbRowGroup())) << "a drive that cannot be made current";
    EXPECT_EQ(TextOf(drive->GetValueHandle()), "");
    EXPECT_TRUE(drives->SelectRow(RowNamed(*drives, "/")));
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path("/"));
    EXPECT_EQ(TextOf(drive->GetValueHandle()), "/");
}

} // namespace

namespace {

// A window hands a file-system change to all its controls; the directory and
// file lists read the current directory again, whatever their flags say.
TEST_F(FileListTest, AFileSystemChangeReachesTheListsThroughTheirParent) {
    std::filesystem::create_directory("here");
    std::filesystem::create_directory("there");
    std::filesystem::create_directory("there/below");
    Touch("there/file.txt");
    std::filesystem::current_path("here");
    // A plain list control that serves only as the parent of the other two.
    auto parent = XiMake<XiCvListImp>();
    auto folders = Make<XiCvDirListImp>("TableName(Folders)");
    auto files = Make<XiCvFileListImp>("WithDate(false)");
    parent->AddChild(XiHandle<XiControlImp>(folders));
    parent->AddChild(XiHandle<XiControlImp>(files));
    folders->Refresh();
    files->Refill();
    EXPECT_EQ(Column(*folders, 0), ". ..");
    EXPECT_EQ(Column(*files, 1), "");
    // The process moves without any list being told and no pass runs in this test, so only the
    // broadcast can bring the new folder into the rows.
    std::filesystem::current_path("../there");
    parent->BroadcastFileSystemChange();
    EXPECT_EQ(Column(*folders, 0), ". .. below");
    EXPECT_EQ(Column(*files, 1), "file.txt");
}

} // namespace
