// Checkpoints: the state of all windows or of the active one as definition
// text, a copy of a database or file, a bitmap of a window, and a pause.
// Each first takes back the menu row that asked for it; a checkpoint whose
// file could not be made whole leaves neither a row nor a file.

#include <unistd.h>

#include <cstdio>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "core/defs/text_writer.h"
#include "core/error.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "db/fileeng/kfs2_database.h"
#include "platform/os/directory.h"
#include "platform/os/directory_guard.h"
#include "platform/os/temp_file_name.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "script/model/variable_context.h"
#include "script/reader/file_stream.h"
#include "script/reader/text_parser.h"
#include "testrec/test_controller.h"
#include "xi/classes/window.h"
#include "xin/dialogs.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/printing/bitmap_window.h"
#include "xin/window_ops.h"

namespace {

constexpr XiResKeywordId kXiKwWindowSnapshot = 3839;
constexpr int32_t kXiMsgTestNotRuntimeWindow = 3141;

// The definition of the snapshot's root in the main project's root schema;
// empty when the project has none.
XiHandle<XiResCompositePropertyImp> SnapshotRoot(const char* name) {
    XiCvApplication* application = XiCvApplication::Get();
    XiHandle<XiResProjectImp> project;
    if (application)
        application->FindProjectOf(project, XiString());
    if (project.IsEmpty() || project->GetRootSchema().IsEmpty())
        return XiHandle<XiResCompositePropertyImp>();
    XiResProperty found;
    project->GetRootSchema()->FindPropertyByName(found, XiString(name), nullptr);
    // The kind is tested before the downcast below, so a name that belongs to another kind of
    // property gives an empty handle, just like a missing project or schema.
    if (!found.HoldsKind<XiResCompositePropertyImp>())
        return XiHandle<XiResCompositePropertyImp>();
    return XiHandle<XiResCompositePropertyImp>(static_cast<XiResCompositePropertyImp*>(found.Get()));
}

// Gives the window's interface as the runtime kind, or null when it is of another kind. The
// pointer is borrowed from the window's own handle, so callers test it for null and use it only
// while the window keeps that interface.
XiCvInterfaceImp* RuntimeInterfaceOf(const XiWindowImp& window) {
    const XiHandle<XiInterfaceImp>& interface = window.GetInterface();
    return interface.HoldsKind<XiCvInterfaceImp>() ? static_cast<XiCvInterfaceImp*>(interface.Get())
                                                   : nullptr;
}

// Writes the built tree as definition text; false when the file was not
// written whole.
bool WriteSnapshot(const XiString& path, const XiResNode& root) {
    const auto errors = XiMake<XiErrorGroupImp>(0);
    XiHandle<XiResOutputTextImp> output(new XiResOutputTextImp(path, XiError(errors), 0));
    bool good = output->IsOpen() && root->WriteTo(output, kXiWriteRootHeader, kXiWriteInOrder);
    // Close stands on the left of the && so that it runs even after a failed write. Its own result
    // counts too: a tree that was written but could not be closed properly is reported as not
    // whole.
    good = output->Close() && good;
    return good;
}

// Puts the directory before a relative name. With the directory "/data/run" or "/data/run/",
// "orders" becomes "/data/run/orders" with a single slash between them. A name that starts with a
// slash is returned unchanged, and so is any name when the directory is empty.
std::string Absolute(const XiString& name, const std::string& directory) {
    std::string path = name.c_str();
    if (!path.empty() && path[0] != '/' && !directory.empty())
        path = directory + (directory.back() == '/' ? "" : "/") + path;
    return path;
}

// The first message of the group; empty when it holds none.
XiString FirstErrorText(const XiErrorGroupImp& group) {
    return group.GetErrorCount() > 0 ? group.GetErrorAt(0)->GetMessage() : XiString();
}

} // namespace

// --- Snapshots --------------------------------------------------------------------------------

XiResNode XiCvTestControllerImp::BuildApplicationSnapshot() const {
    const XiHandle<XiResCompositePropertyImp> root = SnapshotRoot("ApplicationState");
    if (root.IsEmpty())
        return XiResNode();
    XiResNodeBuilder builder(root);
    XiHandle<XiWindowImp> window;
    // Both calls put the current window into the same handle. The step to the next window stands
    // in the loop header, so the continue statements below still move on.
    for (bool more = XiWindowImp::FirstWindow(window); more; more = XiWindowImp::NextWindow(window)) {
        XiCvInterfaceImp* interface = RuntimeInterfaceOf(*window);
        if (!window->IsKindOf(XiCvWindowImp::StaticTypeId()) || window->IsClosed() || !interface)
            continue;
        bool isTestWindow = false;
        // Windows listed in testWindows_ are left out of the state. Recording and playback both
        // build their trees here, so the same windows are excluded on both sides of the
        // comparison.
        for (XinWindow* test : testWindows_)
            isTestWindow = isTestWindow || test == window->GetNativeWindow();
        if (isTestWindow)
            continue;
        (void)builder.BeginNode(kXiKwWindowSnapshot);
        // Each window's state gets a composite of its own, opened and closed with the same
        // keyword, so that the states of several windows stay apart under one root.
        interface->WriteState(builder);
        (void)builder.EndComposite(kXiKwWindowSnapshot);
    }
    return builder.Root();
}

XiResNode XiCvTestControllerImp::BuildWindowSnapshot(const XiWindowImp& window) const {
    XiCvInterfaceImp* interface = RuntimeInterfaceOf(window);
    const XiHandle<XiResCompositePropertyImp> root = SnapshotRoot("WindowState");
    if (!interface || root.IsEmpty())
        return XiResNode();
    XiResNodeBuilder builder(root);
    // With a single window the state goes straight into the root, without the composite per window
    // that the application snapshot needs.
    interface->WriteState(builder);
    return builder.Root();
}

// Reads a recorded snapshot back with the main project's root schema. Stream, parser and reader
// report into one error group, of which the first message is recorded. If nothing was found and no
// error was raised, for instance because there is no project, the general message about the file
// is recorded instead. An empty result has therefore been reported already, and the caller can
// simply return.
XiResNode XiCvTestControllerImp::ReadSnapshot(const XiString& file) {
    XiCvApplication* application = XiCvApplication::Get();
    XiHandle<XiResProjectImp> project;
    if (application)
        application->FindProjectOf(project, XiString());
    const auto errors = XiMake<XiErrorGroupImp>(0);
    XiResNode found;
    if (project.IsSet() && project->GetRootSchema().IsSet()) {
        auto stream =
            XiMake<XiResFileStreamImp>(file, XiString(), XiError(errors), XiHandleBase(), XiString());
        // Parsing starts only when the stream raised no error, so the message recorded below is
        // the one about the file and not a later one that follows from it.
        if (errors->GetErrorCount() == 0) {
            auto parser = XiMake<XiResParseImp>(XiResCharStream(stream), XiError(errors), 0);
            auto reader =
                XiMake<XiResourceImp>(XiResStream(parser), XiResProperty(project->GetRootSchema()),
                                      XiMake<XiResVariableContextImp>(), XiError(errors), nullptr, 0, 0, 1);
            // The file holds one snapshot, written with its own header.
            const XiResNode& root = reader->GetRoot();
            if (errors->GetErrorCount() == 0 && root.IsSet() && root->GetChildCount() > 0)
                found = XiResNode(root->ChildAt(0));
        }
    }
    if (errors->GetErrorCount() > 0) {
        RecordError(FirstErrorText(*errors));
        return XiResNode();
    }
    if (found.IsEmpty()) {
        XiString message;
        LookupString(message, kXiMsgCannotOpenFile, file.c_str());
        RecordError(message);
    }
    return found;
}

// Builds the present state, reads the recorded one and compares the two trees. Any type other than
// the application state is treated as a window state and needs a runtime window; the application
// state ignores the window argument.
void XiCvTestControllerImp::ReplayStateCheckpoint(const XiDbRowImp& row, int32_t type,
                                                  const XiHandle<XiWindowImp>& window) {
    const bool whole = type == kXiTestEventApplicationState;
    XiResNode played;
    if (whole) {
        played = BuildApplicationSnapshot();
    } else {
        // Without a runtime window there is nothing to build, so the error names the window the
        // row was recorded for. The name stays empty when the row has no such column or its value
        // is null.
        if (window.IsEmpty() || !window->IsKindOf(XiCvWindowImp::StaticTypeId())) {
            XiString name, message;
            if (XiDbColumnImp* column = row.ColumnAtOrNull(subColumns_[kSubEventWindow]);
                column && !column->GetValue()->IsNull())
                column->GetValue()->ToString(name);
            LookupString(message, kXiMsgTestNotRuntimeWindow, name.c_str());
            return RecordError(message);
        }
        played = BuildWindowSnapshot(*window);
    }
    if (played.IsEmpty())
        return;
    {
        // The fresh snapshot stays in the folder beside the recorded one, so
        // a person can look at both.
        plat::DirectoryGuard back;
        (void)plat::SetCurrentDir(folder_.c_str());
        // The result of writing this file is ignored on purpose: the comparison below uses the
        // tree in memory, so a file that could not be made does not stop the checkpoint.
        const std::string file = plat::MakeTempFile(folder_.c_str(), whole ? "app" : "win");
        if (!file.empty())
            (void)WriteSnapshot(XiString(file.c_str()), played);
    }
    XiString recordedFile;
    if (XiDbColumnImp* column = row.ColumnAtOrNull(subColumns_[kSubFileName]);
        column && !column->GetValue()->IsNull())
        column->GetValue()->ToString(recordedFile);
    const XiResNode recorded = ReadSnapshot(recordedFile);
    if (recorded.IsEmpty())
        return;
    CompareNodes(recorded, played, XiString(), recordedFile);
}

// Prepares the two rows of a checkpoint and sets the event type; false, with the rows untouched,
// when there are no recording tables. The rows are kept only once StoreSubItemRows is called, so a
// checkpoint gives up by returning before that call.
bool XiCvTestControllerImp::NewCheckpointRows(XiDbRow& row, XiDbRow& cycleRow, XinWindow* window,
                                              int32_t eventType) {
    if (!HasRecordingTables())
        return false;
    NewSubItemRows(row, cycleRow, window, false);
    SetSub(*row, kSubEventType, XiValue(eventType));
    return true;
}

void XiCvTestControllerImp::CheckpointApplicationState() {
    if (state_ != kXiTestRecording && state_ != kXiTestPaused)
        return;
    // Comes after the state test and before the new rows, so the last menu event is still the one
    // that asked for the checkpoint. It stays removed even if a later step gives up.
    RemoveLastMenuEvent(kXiTestTagApplicationState);
    XiDbRow row, cycleRow;
    if (!NewCheckpointRows(row, cycleRow, XinWindowMainFrameGet(), kXiTestEventApplicationState))
        return;
    plat::DirectoryGuard back;
    (void)plat::SetCurrentDir(folder_.c_str());
    const std::string file = plat::MakeTempFile(folder_.c_str(), "app");
    if (file.empty())
        return;
    const XiString path(file.c_str());
    SetSub(*row, kSubFileName, XiValue(path));
    const XiResNode snapshot = BuildApplicationSnapshot();
    // An empty snapshot is never passed to the writer. It counts as a failure like a broken write,
    // and since the temporary file already exists by then, both cases have to remove it.
    const bool written = snapshot.IsSet() && WriteSnapshot(path, snapshot);
    if (!written) {
        (void)::unlink(file.c_str());
        return;
    }
    StoreSubItemRows(*row, *cycleRow);
}

void XiCvTestControllerImp::CheckpointWindowState() {
    if (state_ != kXiTestRecording)
        return;
    RemoveLastMenuEvent(kXiTestTagWindowState);
    XinWindow* active = XinWindowGetActive();
    XiHandle<XiWindowImp> window = XiWindowImp::FindByNative(active);
    // Tested before any row or file is made. BuildWindowSnapshot would return an empty tree for a
    // window without a runtime interface.
    if (window.IsEmpty() || !window->IsKindOf(XiCvWindowImp::StaticTypeId()) || !RuntimeInterfaceOf(*window))
        return;
    XiDbRow row, cycleRow;
    if (!NewCheckpointRows(row, cycleRow, active, kXiTestEventWindowState))
        return;
    plat::DirectoryGuard back;
    (void)plat::SetCurrentDir(folder_.c_str());
    const std::string file = plat::MakeTempFile(folder_.c_str(), "win");
    if (file.empty())
        return;
    const XiString path(file.c_str());
    SetSub(*row, kSubFileName, XiValue(path));
    // Can still be empty although the window was checked, namely when the project has no
    // "WindowState" definition.
    const XiResNode snapshot = BuildWindowSnapshot(*window);
    const bool written = snapshot.IsSet() && WriteSnapshot(path, snapshot);
    if (!written) {
        (void)::unlink(file.c_str());
        return;
    }
    StoreSubItemRows(*row, *cycleRow);
}

XiDbDatabase XiCvTestControllerImp::FileDatabaseNamed(const XiString& name) {
    XiCvApplication* application = XiCvApplication::Get();
    XiCvContextImp* root = application ? application->GetRootContext().Get() : nullptr;
    XiDbDatabase database;
    // The search ends at the first definition of that name that has a database; one whose database
    // is empty does not end it. Without an application or a root context the loop is not entered
    // and the result is empty.
    for (int32_t i = 0; root && database.IsEmpty() && i < root->Definitions().GetCount(); ++i)
        if (root->Definitions().At(i)->name.Equals(name))
            database = root->Definitions().At(i)->database;
    // Only the own file databases keep their data in a file set to copy.
    if (database.IsEmpty() || !database->IsKindOf(XiDbKFS2DatabaseImp::StaticTypeId()))
        return XiDbDatabase();
    return database;
}

void XiCvTestControllerImp::CheckpointDatabase(const XiString& name) {
    if (state_ != kXiTestRecording && state_ != kXiTestPaused)
        return;
    RemoveLastMenuEvent(kXiTestTagDatabase);
    const XiDbDatabase database = FileDatabaseNamed(name);
    if (database.IsEmpty())
        return;
    XiDbRow row, cycleRow;
    if (!NewCheckpointRows(row, cycleRow, XinWindowMainFrameGet(), kXiTestEventDatabase))
        return;
    plat::DirectoryGuard back;
    const bool wasOpen = database->IsOpen();
    std::string folder, path;
    XiString openedAs;
    if (wasOpen) {
        // The name and the directory are read while the database is still open. Both are needed
        // again after the copy, to open it under the same name from the same place.
        openedAs = database->GetPath();
        folder = database->OpenState().GetDirectory().c_str();
        if (folder.empty())
            folder = back.Saved();
        // Made absolute because the current directory changes to the test folder before the copy:
        // "orders" opened in "/data/run" is copied from "/data/run/orders".
        path = Absolute(openedAs, folder);
        (void)database->Close(false);
    } else {
        XiString text;
        LookupString(text, kXiMsgTestChooseDatabase);
        XinDialogNote("%s", text.c_str());
        XinFileSpec request{};
        request.type = "dat";
        // Leaving here needs no clean-up: the database was not open, so nothing has to be
        // reopened, and the rows have not been stored.
        if (XinDialogFile("Choose database file", &request, 0) != 0)
            return;
        folder = request.directory;
        // "orders.dat" has ten characters and is cut to "orders". A name that consists of ".dat"
        // alone is not longer than four characters and stays as it is.
        std::string chosen = request.name;
        // The copy takes a base name and adds the four endings itself.
        if (chosen.size() > 4 && (chosen.compare(chosen.size() - 4, 4, ".dat") == 0 ||
                                  chosen.compare(chosen.size() - 4, 4, ".DAT") == 0))
            chosen.resize(chosen.size() - 4);
        path = Absolute(XiString(chosen.c_str()), folder);
    }
    (void)plat::SetCurrentDir(folder_.c_str());
    const XiString copy = database->MakeTempTableName(name, false);
    const bool copied = !copy.IsEmpty() && database->CopyDatabase(XiString(path.c_str()), copy);
    // Stands before the test of copied, so that a failed copy also leaves the database open as it
    // was found. The directory is set first because openedAs may be a relative name.
    if (wasOpen) {
        (void)plat::SetCurrentDir(folder.c_str());
        (void)database->Open(openedAs, XiString(), XiString(), XiString());
    }
    // A copy that is missing or partial would later be restored as the
    // recorded state: no row without the whole file set.
    if (!copied)
        return;
    SetSub(*row, kSubFileName, XiValue(path.c_str()));
    SetSub(*row, kSubCopyFileName, XiValue(copy));
    SetSub(*row, kSubDatabaseName, XiValue(name));
    StoreSubItemRows(*row, *cycleRow);
}

void XiCvTestControllerImp::CheckpointFile(const XiString& name) {
    if (state_ != kXiTestRecording && state_ != kXiTestPaused)
        return;
    RemoveLastMenuEvent(kXiTestTagFile);
    plat::DirectoryGuard back;
    // A relative name is the file of the directory current now, not of the
    // test-suite folder the copy is made in.
    const std::string source = Absolute(name, back.Saved());
    // Opening the file for reading shows whether it can be copied at all, before any row or
    // temporary file exists.
    FILE* probe = std::fopen(source.c_str(), "rb");
    if (!probe)
        return;
    std::fclose(probe);
    XiDbRow row, cycleRow;
    if (!NewCheckpointRows(row, cycleRow, XinWindowMainFrameGet(), kXiTestEventFile))
        return;
    // The row keeps the name as it was given, while the copy below reads from the resolved source.
    SetSub(*row, kSubFileName, XiValue(name));
    (void)plat::SetCurrentDir(folder_.c_str());
    const std::string file = plat::MakeTempFile(folder_.c_str(), "fil");
    if (file.empty())
        return;
    SetSub(*row, kSubCopyFileName, XiValue(file.c_str()));
    if (!CopyFile(XiString(source.c_str()), XiString(file.c_str()))) {
        (void)::unlink(file.c_str()); // the reserved name, empty or refused
        return;
    }
    StoreSubItemRows(*row, *cycleRow);
}

void XiCvTestControllerImp::InsertPause(int32_t length) {
    if (state_ != kXiTestRecording && state_ != kXiTestPaused)
        return;
    RemoveLastMenuEvent(kXiTestTagPause);
    XiDbRow row, cycleRow;
    if (!NewCheckpointRows(row, cycleRow, XinWindowMainFrameGet(), kXiTestEventPause))
        return;
    // A pause has no file, so the row with its length is all that is stored. The length is taken
    // as given.
    SetSub(*row, kSubPauseLength, XiValue(length));
    StoreSubItemRows(*row, *cycleRow);
}

void XiCvTestControllerImp::CheckpointScreenImage(int32_t kind) {
    if (state_ != kXiTestRecording && state_ != kXiTestPaused)
        return;
    XinWindow* window = kind == 0   ? XinWindowMainFrameGet()
                        : kind == 1 ? XinWindowGetActive()
                        : kind == 2 ? XinWindowTaskGet()
                                    : nullptr;
    // Tested before the menu row is taken back, so an unknown kind changes nothing. A valid kind
    // whose window is null goes on and ends below as a picture that was not saved.
    if (kind < 0 || kind > 2)
        return; // no window of that kind
    RemoveLastMenuEvent(kXiTestTagScreenImage);
    XiDbRow row, cycleRow;
    if (!NewCheckpointRows(row, cycleRow, XinWindowMainFrameGet(), kXiTestEventScreenImage))
        return;
    plat::DirectoryGuard back;
    (void)plat::SetCurrentDir(folder_.c_str());
    const std::string file = plat::MakeTempFile(folder_.c_str(), "bmp");
    if (file.empty())
        return;
    SetSub(*row, kSubFileName, XiValue(file.c_str()));
    // The rows are made for the main frame whichever window is pictured, so this value is what
    // tells the three kinds apart.
    SetSub(*row, kSubEventKeyMode, XiValue(kind));
    XinRect rect{};
    bool saved = false;
    if (window && XinWindowRectGet(window, &rect)) {
        XiRect source{};
        // Turns the window's rectangle into one that starts at 0, 0. Left 100, top 50, right 740
        // and bottom 530 give right 640 and bottom 480. The destination is the same rectangle, so
        // the picture keeps the window's size.
        source.bottom = rect.bottom - rect.top;
        source.right = rect.right - rect.left;
        XiRect dest = source;
        saved =
            XinWindowSnapshotSave(window, file.c_str(), &source, &dest, XinSnapshotFormat::kBitmap24) != 0;
    }
    // An empty or partial bitmap would be compared on playback: neither row nor file.
    if (!saved) {
        (void)::unlink(file.c_str());
        return;
    }
    StoreSubItemRows(*row, *cycleRow);
}
