/*
 * Opens a window holding a directory, a file and a drive list and checks that they fill from the
 * process's current directory. The fixture moves into a folder of its own before the window is
 * built, since the lists read whatever directory is current. The test then adds a file and runs
 * one pending-work pass to see the file list follow.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "runtime/data/file_lists.h"
#include "runtime/windows/interface.h"
#include "tests/runtime/data/file_system_test_support.h"
#include "tests/runtime/windows/window_fixture.h"

namespace {

using namespace wintest;
using fstest::TextOf;
using fstest::Touch;

class FileListWindowTest : public WindowTest {
protected:
    static void SetUpTestSuite() {
        // The comma expression runs the registration and yields true; as a static it does so once
        // per process.
        static const bool registered = (RegisterFileSystemLists(), true);
        (void)registered;
    }
    void SetUp() override {
        WindowTest::SetUp();
        start_ = std::filesystem::current_path();
        // The process id keeps test programs that run side by side apart, and remove_all clears
        // leftovers under the same name.
        folder_ = std::filesystem::temp_directory_path() / ("fslists_" + std::to_string(getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "sub");
        std::filesystem::current_path(folder_);
    }
    void TearDown() override {
        WindowTest::TearDown();
        // The process leaves the folder before it is deleted.
        std::filesystem::current_path(start_);
        std::filesystem::remove_all(folder_);
    }
    // Gives null both for an unknown id and for a control of another type. The pointer is good
    // only while the window holds the control.
    template <class List> List* Find(XiCvWindowImp& window, int32_t id) {
        XiHandle<XiControlImp> found;
        window.GetCvInterface().FindById(found, id);
        return dynamic_cast<List*>(found.Get());
    }
    // Reads the view without invalidating it, so the test sees just what the lists' own refresh
    // brought in.
    static std::string Column(const XiCvListImp& list, int32_t column) {
        std::string out;
        XiDbRowGroup row;
        const XiDbView& view = list.GetView();
        for (bool more = view->First(row); more; more = view->Next(row, row))
            out += (out.empty() ? "" : " ") + TextOf(row->GetFirstRow()->ColumnAt(column)->GetValue());
        return out;
    }
    std::filesystem::path start_, folder_;
};

// The window's opening refreshes its controls: the lists fill themselves
// from the current directory through their hooks, in their own window.
TEST_F(FileListWindowTest, AnOpenedWindowFillsItsListsAndTheirContextIsTheWindows) {
    Touch("one.txt");
    // Property 1050 carries the ids 7, 8 and 9 by which Find gets the controls back.
    XiHandle<XiCvWindowImp> window = Build({Composite(kXiTypeDirectoryList, {Int(1050, 7)}),
                                            Composite(kXiTypeFileList, {Int(1050, 8), Flag(3471, false)}),
                                            Composite(kXiTypeDriveList, {Int(1050, 9)})});
    ASSERT_TRUE(window.IsSet());
    auto* folders = Find<XiCvDirListImp>(*window, 7);
    auto* files = Find<XiCvFileListImp>(*window, 8);
    auto* drives = Find<XiCvDriveListImp>(*window, 9);
    ASSERT_NE(folders, nullptr);
    ASSERT_NE(files, nullptr);
    ASSERT_NE(drives, nullptr);
    EXPECT_EQ(files->GetContext(), window->GetContext().Get());
    ASSERT_TRUE(window->Show());
    EXPECT_EQ(Column(*folders, 0), ". .. sub");
    EXPECT_EQ(Column(*files, 1), "one.txt");
    EXPECT_EQ(Column(*drives, 0), "/");

    // A change in the folder marks the window's context; the next pass re-reads.
    ASSERT_EQ(std::system("touch two.txt"), 0);
    ASSERT_TRUE(fstest::Await([&] { return files->IsChanged(); }));
    EXPECT_TRUE(window->GetContext()->Requests().IsChangePending());
    application->ProcessPendingRequests();
    EXPECT_EQ(Column(*files, 1), "one.txt two.txt");
    EXPECT_TRUE(Messages().empty());
}

} // namespace
