/*
 * Checks the views that list files, folders and drives as database rows, from their columns and
 * sorting to filters, writes, error reports and folder watching. A test parses a definition into a
 * view, binds it where expressions or a watch are needed, and walks its rows; some go below the
 * view to the table and its ranges. A change on disk first marks the view while Await runs the
 * posted work, and NotifyChange or the application's pending-work pass then makes it read again.
 * The registered view types and the change notification are shared by the whole process, so the
 * fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/defs/node_builder.h"
#include "core/expr/expr_identifier.h"
#include "db/core/database.h"
#include "platform/os/post_queue.h"
#include "runtime/data/file_views.h"
#include "script/model/script_variable.h"
#include "tests/db/views/view_test_support.h"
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

// Files and Folders take the same properties, so one function builds both under different names
// and numbers. Odd parses but is read by neither.
XiHandle<XiResCompositePropertyImp> KindSchema(const char* name, XiResKeywordId id) {
    auto kind = Group(name, id);
    AddSimple(*kind, {{"Folder", 2227, kXiKindExpression},
                      {"WithFolders", 2228, kXiKindBoolean},
                      {"Odd", 2999, kXiKindName}});
    return kind;
}

// Limit is known to the parser but not read by these views, which lets a test provoke a report.
// Drives is an empty group, so it accepts neither Folder nor WithFolders.
XiHandle<XiResCompositePropertyImp> FileViewSchema() {
    auto root = XiMake<XiResCompositePropertyImp>(XiString("View"), -1);
    AddSimple(
        *root,
        {{"Name", 2011, kXiKindName}, {"Filter", 2076, kXiKindExpression}, {"Limit", 2146, kXiKindLong}});
    root->AddProperty(XiResProperty(KindSchema("Files", 2226)), 0);
    root->AddProperty(XiResProperty(KindSchema("Folders", 2229)), 0);
    root->AddProperty(XiResProperty(Group("Drives", 2230)), 0);
    return root;
}

// Returns what the command writes to standard output. Lines longer than the buffer arrive in
// pieces that are simply appended, and if the pipe cannot be opened the result is empty.
std::string OutputOf(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

class FileViewTest : public runtimetest::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // The registered types outlive a test, so they are cleared first; Create then chooses
        // among the file-list views alone.
        XiDbViewImp::ClearViewTypes();
        RegisterFileListViews();
    }
    void TearDown() override {
        XiDbViewImp::ClearViewTypes();
        XinChangeNotificationStop();
        RuntimeTest::TearDown();
    }
    // Creates the view but leaves it unbound, which is enough for tests of its columns, name and
    // error reports.
    XiDbView Make(const std::string& text) {
        XiResource reader = dbtest::ReaderOf(text, FileViewSchema(), definitions, errors);
        return XiDbViewImp::Create(*reader, XiResScope(definitions), nullptr);
    }
    // After binding, the folder expression has its value, GetCurrentFolder tells it, and the
    // folder is being watched.
    XiDbView MakeBound(const std::string& text) {
        XiDbView view = Make(text);
        view->Bind(XiResScope(definitions));
        return view;
    }
    // The names the view shows, in its order, joined by blanks.
    static std::string Names(const XiDbView& view) {
        std::string out;
        XiDbRowGroup row;
        for (bool more = view->First(row); more; more = view->Next(row, row)) {
            out += (out.empty() ? "" : " ");
            out += TextOf(row->GetFirstRow()->ColumnAt(0)->GetValue());
        }
        return out;
    }
    // Only for views made from Files, Folders or Drives: a failed kind check is recorded, but the
    // cast takes place either way.
    static XiCvFileListViewImp& FileView(const XiDbView& view) {
        EXPECT_TRUE(view->IsKindOf(XiCvFileListViewImp::StaticTypeId()));
        return static_cast<XiCvFileListViewImp&>(*view);
    }
    std::vector<dbtest::Reported> Reported() { return dbtest::ReportedOf(errors); }
};

// The order of the columns is fixed here because other tests address them by position: 0 name, 1
// modification, 2 directory, 3 size, 4 access, 5 creation, 6 read-only. The key lies on the name
// and, unlike that of the file list, is not sequential.
TEST_F(FileViewTest, FilesAndDrivesTablesHaveTheirColumnsAndAPrimaryKeyOnName) {
    struct Case {
        const char* kind;
        const char* columns;
    } cases[] = {
        {"Files{}", "Name:1 ModificationTime:7 Directory:6 Size:3 AccessTime:7 CreateTime:7 ReadOnly:6"},
        {"Folders{}", "Name:1 ModificationTime:7 Directory:6 Size:3 AccessTime:7 CreateTime:7 ReadOnly:6"},
        {"Drives{}", "Name:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        XiDbView view = Make(c.kind);
        XiCvFileTableImp* table = FileView(view).GetFileTable();
        ASSERT_NE(table, nullptr);
        EXPECT_STREQ(table->GetName().c_str(), "Files");
        std::string columns;
        // Joins the fields as name and type code, such as "Name:1 ModificationTime:7", so that one
        // comparison covers number, order and types.
        for (int32_t i = 0; i < table->GetFieldCount(); ++i)
            columns += (i ? " " : "") + std::string(table->FieldAt(i)->GetName().c_str()) + ":" +
                       std::to_string(table->FieldAt(i)->GetValueType()->GetTypeCode());
        EXPECT_EQ(columns, c.columns);
        XiDbKey key;
        table->GetPrimaryKey(key);
        ASSERT_TRUE(key.IsSet());
        EXPECT_STREQ(key->GetName().c_str(), "Primary");
        EXPECT_FALSE(key->IsSequential());
        ASSERT_EQ(key->GetPartCount(), 1);
        EXPECT_EQ(key->PartAt(0)->GetFieldPosition(), 0);
    }
    EXPECT_TRUE(Reported().empty());
}

// WithFolders(true) adds sub and the two dot entries to Files, sorted in among the files and not
// grouped ahead of them. For Folders the property makes no difference, even when false. A folder
// that does not exist gives an empty listing and no report.
TEST_F(FileViewTest, EachKindListsItsEntriesOfTheFolderSortedIgnoringCase) {
    std::filesystem::create_directory("box");
    Touch("box/b.txt");
    Touch("box/A.TXT");
    Touch("box/c.dat");
    std::filesystem::create_directory("box/sub");
    Touch("top.txt");
    struct Case {
        const char* definition;
        const char* names;
    } cases[] = {
        {"Files{Folder(\"box\")}", "A.TXT b.txt c.dat"},
        {"Files{Folder(\"box\") WithFolders(false)}", "A.TXT b.txt c.dat"},
        {"Files{Folder(\"box\") WithFolders(true)}", ". .. A.TXT b.txt c.dat sub"},
        {"Folders{Folder(\"box\")}", ". .. sub"},
        {"Folders{Folder(\"box\") WithFolders(false)}", ". .. sub"},
        {"Files{}", "top.txt"},
        {"Files{WithFolders(true)}", ". .. box top.txt"},
        {"Files{Folder(\"missing\")}", ""},
        {"Drives{}", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        XiDbView view = MakeBound(c.definition);
        EXPECT_EQ(Names(view), c.names);
        // Only the Files cases that name box go on to the next check; it expects the folder as it
        // was written, not as a full path.
        if (!std::string(c.definition).starts_with("Files{Folder(\"box"))
            continue;
        EXPECT_STREQ(FileView(view).GetCurrentFolder().c_str(), "box");
    }
    // Listing reads the folder without moving the process's current directory.
    EXPECT_EQ(std::filesystem::current_path().filename().string().substr(0, 5), "rtapp");
    EXPECT_TRUE(Reported().empty());
}

// The columns of each entry agree with what Debian's own Python reads of
// the same folder through os.scandir and os.stat.
TEST_F(FileViewTest, ColumnsAgreeWithAnIndependentListing) {
    std::filesystem::create_directory("data");
    Touch("data/plain.txt", "hello");
    Touch("data/locked.txt", "1234567");
    // Mode 0444 takes away the owner's write bit, which the script tests too, so locked.txt should
    // read TRUE as read-only on both sides.
    ASSERT_EQ(chmod("data/locked.txt", 0444), 0);
    std::filesystem::create_directory("data/inner");
    XiDbView view = MakeBound("Files{Folder(\"data\") WithFolders(true)}");
    std::string ours;
    XiDbRowGroup row;
    for (bool more = view->First(row); more; more = view->Next(row, row)) {
        const XiDbRowImp& values = *row->GetFirstRow();
        const std::string name = TextOf(values.ColumnAt(0)->GetValue());
        // os.scandir leaves out the two dot entries, so they are dropped here as well.
        if (name == "." || name == "..")
            continue;
        XiHandle<XiDateTimeImp> modified;
        values.ColumnAt(1)->GetValue().AsDateTime(modified);
        char when[32];
        // The same layout as the script's strftime, to the second and in local time; its 19
        // characters fit the buffer easily.
        std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", modified->GetYear(),
                      modified->GetMonth(), modified->GetDay(), modified->GetHour(), modified->GetMinute(),
                      modified->GetSecond());
        const std::string folder = TextOf(values.ColumnAt(2)->GetValue());
        // The size of a directory depends on the file system, so both sides write a dash for it.
        ours += name + " " + when + " " + folder + " " +
                (folder == "TRUE" ? "-" : TextOf(values.ColumnAt(3)->GetValue())) + " " +
                TextOf(values.ColumnAt(6)->GetValue()) + "\n";
        // Access times can move whenever a file is read, so only their presence is checked.
        EXPECT_NE(TextOf(values.ColumnAt(4)->GetValue()), "null") << name;
    }
    // Sorts by the lower-cased name to match the order of the view, and prints the fields in the
    // order used above.
    const std::string script =
        "import os, stat, time\n"
        "for e in sorted(os.scandir('data'), key=lambda e: e.name.lower()):\n"
        "    s = os.stat(e.path)\n"
        "    d = stat.S_ISDIR(s.st_mode)\n"
        "    print(e.name, time.strftime('%Y-%m-%d %H:%M:%S', time.localtime(s.st_mtime)),\n"
        "          'TRUE' if d else 'FALSE', '-' if d else s.st_size,\n"
        "          'FALSE' if s.st_mode & stat.S_IWUSR else 'TRUE')\n";
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before Python starts. It lies outside data and cannot turn up in the listing.
    std::ofstream("list.py") << script;
    EXPECT_EQ(ours, OutputOf("/usr/bin/python3 list.py"));
}

TEST_F(FileViewTest, LargeFilesAreHeldAtTheLargestSizeAndAnUnreadableEntryKeepsItsName) {
    std::filesystem::create_directory("odd");
    { std::ofstream("odd/big.bin"); }
    // 3 << 30 is 3221225472 bytes, more than the 2147483647 that a signed 32-bit size can hold, so
    // the entry must stop at that limit. The shift needs the 64-bit type for the same reason.
    ASSERT_EQ(truncate("odd/big.bin", int64_t{3} << 30), 0); // sparse: takes no room
    // The target does not exist, so the name can be listed while the file's details cannot be
    // read.
    ASSERT_EQ(symlink("nowhere", "odd/dangling"), 0);
    XiDbView view = MakeBound("Files{Folder(\"odd\")}");
    XiDbTableImp* table = view->GetTable();
    // An empty expression means no filter. The range is made from the table itself, since the
    // entries are not reachable through the view's rows.
    auto arguments = XiMake<XiDbRangeArgumentsImp>(XiExpr(), XiMake<XiDbRowGroupImp>(*table));
    XiDbRange range;
    table->CreateRange(range, arguments);
    ASSERT_EQ(range->GetRecordCount(true), 2);
    auto& files = static_cast<XiCvFileTableRangeImp&>(*range);
    EXPECT_STREQ(files.EntryAt(0).name.c_str(), "big.bin");
    EXPECT_EQ(files.EntryAt(0).size, 2147483647);
    EXPECT_STREQ(files.EntryAt(1).name.c_str(), "dangling");
    EXPECT_TRUE(files.EntryAt(1).modified.IsEmpty());
    XiDbRowGroup out = XiMake<XiDbRowGroupImp>(*table);
    // The entries come in name order, so the first move lands on big.bin and the second on
    // dangling, whose three time columns, 1, 4 and 5, are null.
    ASSERT_TRUE(range->MoveFirst(*out));
    ASSERT_TRUE(range->MoveNext(*out));
    for (int32_t column : {1, 4, 5})
        EXPECT_EQ(TextOf(out->GetFirstRow()->ColumnAt(column)->GetValue()), "null") << column;
    EXPECT_FALSE(range->MoveNext(*out));
}

// Counting ignores the filter and moving obeys it: with a filter of false the range still counts 2
// records, yet MoveFirst finds none.
TEST_F(FileViewTest, AFilterThatRejectsEveryEntryLeavesNoFirstRecordButCountsThemAll) {
    Touch("one.txt");
    Touch("two.txt");
    XiDbView view = MakeBound("Files{}");
    XiDbTableImp* table = view->GetTable();
    struct Case {
        const char* name;
        XiExpr filter;
        bool first;
    } cases[] = {
        {"no filter", XiExpr(), true},
        {"false", XiExpr(XiValue(false)), false},
        {"true", XiExpr(XiValue(true)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*table);
        XiDbRange range;
        table->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(c.filter, group));
        EXPECT_EQ(range->GetRecordCount(false), 2);
        EXPECT_EQ(range->MoveFirst(*group), c.first);
        EXPECT_FALSE(range->UsesResultSet());
    }
    // A view filter over the row's columns keeps what it accepts.
    EXPECT_EQ(Names(MakeBound("Files{} Filter(Files.Name == \"two.txt\")")), "two.txt");
}

// Limit stands before Name on purpose: the name After can only arrive if reading goes on past the
// reported property. Each kind has its own report number.
TEST_F(FileViewTest, PropertiesTheViewDoesNotReadAreReportedAndReadingGoesOn) {
    struct Case {
        const char* definition;
        int32_t id;
        const char* args;
    } cases[] = {
        {"Files{} Limit(3) Name(After)", 2191, "Limit"},
        {"Folders{} Limit(3) Name(After)", 2193, "Limit"},
        {"Drives{} Limit(3) Name(After)", 2195, "Limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        errors->Clear();
        // A fresh group for each case, so the count of one covers this definition alone.
        errors = XiMake<XiErrorGroupImp>(0);
        XiDbView view = Make(c.definition);
        const std::vector<dbtest::Reported> reported = Reported();
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].code, 101);
        EXPECT_EQ(reported[0].id, c.id);
        EXPECT_EQ(reported[0].args, c.args);
        EXPECT_STREQ(view->GetName().c_str(), "After");
    }
    // A property whose definition has no name is reported by its number.
    const struct {
        // Pairs the number of the kind with the expected report. Each report number is one below
        // that of the named form: 2190 for Files here, against 2191 above.
        int32_t kind;
        int32_t id;
    } unnamed[] = {{2226, 2190}, {2229, 2192}, {2230, 2194}};
    for (const auto& c : unnamed) {
        SCOPED_TRACE(c.kind);
        errors = XiMake<XiErrorGroupImp>(0);
        // Built by number instead of parsed from text, so the definitions carry no names and the
        // report has to show 2146 itself.
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("View"), -1));
        ASSERT_TRUE(builder.AddProperty(c.kind, kXiKindComposite));
        // The kind is closed before 2146 is added, which puts that property beside it in the view
        // and not inside it.
        ASSERT_TRUE(builder.EndComposite(c.kind));
        ASSERT_TRUE(builder.AddProperty(2146, kXiKindLong));
        ASSERT_TRUE(builder.SetValue(XiValue(int32_t{3})));
        XiResource reader = XiMake<XiResourceImp>(builder.Root(), XiError(errors));
        XiDbView view = XiDbViewImp::Create(*reader, XiResScope(definitions), nullptr);
        ASSERT_TRUE(view->IsKindOf(XiCvFileListViewImp::StaticTypeId()));
        const std::vector<dbtest::Reported> reported = Reported();
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].id, c.id);
        EXPECT_EQ(reported[0].args, "2146");
    }
    // Inside the kind's own composite the usual report holds.
    errors = XiMake<XiErrorGroupImp>(0);
    Make("Files{Odd(x) WithFolders(true)}");
    ASSERT_EQ(Reported().size(), 1u);
    EXPECT_EQ(Reported()[0].id, 618);
}

// Insert, update and delete all report success, but no made.txt appears and kept.txt stays. What
// the writes do is tell the table's clients to refresh.
TEST_F(FileViewTest, WritesSucceedChangeNoFileAndRefreshTheListeners) {
    Touch("kept.txt", "same");
    XiDbView view = MakeBound("Files{}");
    XiDbTableImp* table = view->GetTable();
    auto recorder = XiMake<viewstest::Recorder>();
    // The recorder listens to the table and not to the view, since the writes below go straight to
    // the table.
    table->AddClient(XiDbClient(recorder), XiDbRow(), XiExpr(), 31);
    XiDbRow row(new XiDbRowImp(*table));
    (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue("made.txt"));
    XiDbDatabaseImp* database = table->GetDatabase();
    ASSERT_NE(database, nullptr);
    ASSERT_TRUE(database->BeginTransaction(false));
    EXPECT_TRUE(table->InsertRecord(*row, false));
    EXPECT_TRUE(table->UpdateRecord(*row, *row));
    EXPECT_TRUE(table->DeleteRecord(*row, XiHandleBase()));
    ASSERT_TRUE(database->EndTransaction(true));
    // Counted after the transaction has ended, so notices sent at the write or at the end both
    // count. Three is the least, one for each write; more are allowed.
    int32_t refreshes = 0;
    for (const std::string& event : recorder->events)
        refreshes += event.starts_with("refresh") ? 1 : 0;
    EXPECT_GE(refreshes, 3);
    EXPECT_FALSE(std::filesystem::exists("made.txt"));
    EXPECT_EQ(Names(view), "kept.txt");
}

// Walks the whole cycle twice, for a new file and for a rename: the watcher raises the flag,
// NotifyChange reads again, lowers it and sends one refresh.
TEST_F(FileViewTest, AChangeInTheWatchedFolderMarksTheViewAndTheNextCheckReReads) {
    std::filesystem::create_directory("watched");
    Touch("watched/first.txt");
    XiDbView view = MakeBound("Files{Folder(\"watched\")}");
    XiCvFileListViewImp& files = FileView(view);
    ASSERT_TRUE(files.IsWatching());
    EXPECT_EQ(files.GetWatchKinds(), 31u);
    auto recorder = XiMake<viewstest::Recorder>();
    view->AddClient(XiDbClient(recorder));
    EXPECT_EQ(Names(view), "first.txt");
    const struct {
        const char* command;
        const char* names;
    } steps[] = {
        {"touch watched/second.txt", "first.txt second.txt"},
        {"mv watched/first.txt watched/third.txt", "second.txt third.txt"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        // Takes out what the root context has already gathered, so that the pending mark checked
        // below comes from this step's command.
        XiChangedVariableList scratch;
        (void)Root().CollectChanges(scratch);
        ASSERT_EQ(std::system(step.command), 0);
        ASSERT_TRUE(Await([&] { return files.IsFolderChanged(); }));
        EXPECT_TRUE(Root().Requests().IsChangePending())
            << "a view outside a window marks the application's context";
        // Emptied after the wait, so the single refresh0 is what NotifyChange itself sent.
        recorder->events.clear();
        EXPECT_TRUE(view->NotifyChange(XiExprContext(definitions), XiExprContext(definitions)));
        EXPECT_FALSE(files.IsFolderChanged());
        EXPECT_EQ(recorder->events, (std::vector<std::string>{"refresh0"}));
        EXPECT_EQ(Names(view), step.names);
    }
    // Nothing changed: the check leaves the view alone.
    EXPECT_FALSE(view->NotifyChange(XiExprContext(definitions), XiExprContext(definitions)));
}

TEST_F(FileViewTest, AFolderExpressionFollowsItsVariableAndMovesTheWatch) {
    std::filesystem::create_directory("left");
    std::filesystem::create_directory("right");
    Touch("left/l.txt");
    Touch("right/r.txt");
    // The variable has to exist before the view is bound, because Folder(Where) is looked up then.
    auto where = XiMake<XiResVariableImp>(XiString("Where"), XiValue("left"));
    ASSERT_TRUE(definitions->AddVariable(where, false));
    XiDbView view = MakeBound("Files{Folder(Where)}");
    XiCvFileListViewImp& files = FileView(view);
    EXPECT_STREQ(files.GetCurrentFolder().c_str(), "left");
    EXPECT_EQ(Names(view), "l.txt");
    XiValue(where->GetValueHandle()).AssignValue(XiValue("right"));
    // The next open already reads the new folder; the watch moves with NotifyChange.
    view->Invalidate();
    EXPECT_EQ(Names(view), "r.txt");
    // For a while the two differ: the rows already come from right, while the current folder, the
    // one being watched, is still left.
    EXPECT_STREQ(files.GetCurrentFolder().c_str(), "left");
    EXPECT_TRUE(view->NotifyChange(XiExprContext(definitions), XiExprContext(definitions)));
    EXPECT_STREQ(files.GetCurrentFolder().c_str(), "right");
    // The condition that follows is never true, so Await runs its full 300 rounds of 10
    // milliseconds. That gives a stray notice from the old folder three seconds to show up.
    Touch("left/ignored.txt");
    (void)Await([] { return false; });
    EXPECT_FALSE(files.IsFolderChanged()) << "the old folder is no longer watched";
    Touch("right/seen.txt");
    EXPECT_TRUE(Await([&] { return files.IsFolderChanged(); }));
}

// The sub-view takes over kind, WithFolders setting and the very same table object. The parent is
// never bound; binding the sub-view is enough for it to list.
TEST_F(FileViewTest, SubViewsShareTheTableAndKeepTheKind) {
    Touch("only.txt");
    XiDbView view = Make("Folders{WithFolders(true)}");
    XiDbView sub = view->CreateSubView(XiString("Pre"), XiString());
    ASSERT_TRUE(sub->IsKindOf(XiCvFileListViewImp::StaticTypeId()));
    EXPECT_EQ(FileView(sub).GetKind(), 1);
    EXPECT_TRUE(FileView(sub).IncludesFolders());
    EXPECT_EQ(FileView(sub).GetFileTable(), FileView(view).GetFileTable());
    sub->Bind(XiResScope(definitions));
    // The folder holds a file but no directory, so a Folders view shows just the two dot entries.
    EXPECT_EQ(Names(sub), ". ..");
}

} // namespace

namespace {

// A view that rows of the running context come from is checked by the
// application's next pending-work pass after its folder changed.
TEST_F(FileViewTest, TheNextPendingWorkPassReachesAViewOfTheContextsRows) {
    std::filesystem::create_directory("scoped");
    XiDbView view = MakeBound("Files{Folder(\"scoped\")}");
    // Puts the view's row group into the scope of the root context, the path by which the pass
    // finds the view. The other watch tests call NotifyChange themselves instead.
    Root().PushRowScope(view->GetRowGroup(), view, XiDbClient(), XiError(), XiResAction());
    auto recorder = XiMake<viewstest::Recorder>();
    view->AddClient(XiDbClient(recorder));
    EXPECT_EQ(Names(view), "");
    Touch("scoped/arrived.txt");
    ASSERT_TRUE(Await([&] { return FileView(view).IsFolderChanged(); }));
    application->ProcessPendingRequests();
    EXPECT_FALSE(FileView(view).IsFolderChanged());
    // The recorder is not cleared in this test, so one event also shows that neither the first
    // listing nor the raised flag sent a refresh.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"refresh0"}));
    EXPECT_EQ(Names(view), "arrived.txt");
}

} // namespace
