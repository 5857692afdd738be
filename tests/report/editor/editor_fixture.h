#pragma once

// Fixture of the report editor: the offscreen main frame and XI library of
// the XI output fixture, reports built of real lines by a short notation,
// and editor windows opened over them and closed again at the end.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "report/doc/detail_column.h"
#include "report/doc/detail_line.h"
#include "report/doc/open_section_line.h"
#include "report/doc/query_open_line.h"
#include "report/doc/report.h"
#include "report/editor/detail_row.h"
#include "report/editor/editor_controls.h"
#include "report/editor/editor_window.h"
#include "report/editor/query_open_row.h"
#include "report/editor/section_row.h"
#include "report/editor/simple_rows.h"
#include "tests/report/output/xi_output_fixture.h"
#include "xi/classes/interface.h"
#include "xi/lib/interface.h"

namespace editortest {

using Window = XiRwReportEditorWindowImp;

// The application answering the save question from a script and keeping
// every note.
class EditorApplication : public reporttest::RecordingApplication {
public:
    int32_t Ask(const char*, const char*, const char*, const char* format, ...) override {
        questions.emplace_back(format);
        if (answers.empty())
            return 2;
        const int32_t answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    void Note(const char* format, ...) override {
        char text[4096];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        notes.emplace_back(std::string(format) + "|" + text);
    }
    std::vector<int32_t> answers; // 0 Save, 1 Discard, 2 Cancel
    std::vector<std::string> questions;
    std::vector<std::string> notes; // format, a bar, the text shown
};

class EditorTest : public xireporttest::XiOutputTest {
protected:
    // A main frame wide enough for every field of a Query Open row.
    void SetUp() override {
        XiOutputTest::SetUp();
        delete application;
        editorApplication = new EditorApplication;
        application = editorApplication;
        plat::MoveWindow(frame->GetSafeHwnd(), 0, 0, 1100, 800, plat::TRUE);
        plat::PumpUntilIdle();
    }
    void TearDown() override {
        for (const auto& window : windows)
            if (!window->IsClosed()) {
                window->GetReportPointer()->ClearModified();
                (void)window->Close(false);
            }
        plat::PumpUntilIdle();
        XiFlushDeferredEvents();
        windows.clear();
        Window::ReleaseSharedMenu();
        XiRwSetHelpFile(XiString("ReportWriter.hlp"));
        XiOutputTest::TearDown();
    }

    // The lines before Report End, one word each: "Q:name" a Query Open of
    // that query name (Standard), "Q<style>:name" with the style code, "S"
    // an Open Section, "C" a Query Close, "D:100,200" a Detail line with
    // columns of those widths, "P" a Page Break.
    static XiHandle<XiRwReportImp> Report(const std::vector<std::string>& words) {
        auto report = XiMake<XiRwReportImp>(uint8_t{0});
        XiRwReportLineGroupImp& group = report->Lines();
        for (const std::string& word : words) {
            const XiRwReportLineImp* after = group.LineAt(group.GetLineCount() - 2);
            XiHandle<XiRwReportLineImp> line;
            const std::string rest =
                word.find(':') == std::string::npos ? "" : word.substr(word.find(':') + 1);
            switch (word[0]) {
            case 'Q': {
                group.InsertQueryOpen(line, after);
                auto& query = static_cast<XiRwReportQueryOpenImp&>(*line);
                query.SetText(kRwQueryQueryName, XiString(rest.c_str()));
                if (word.size() > 1 && word[1] != ':')
                    query.SetProperty(kRwQueryStyleFlag, XiValue(int32_t{word[1] - '0'}));
                break;
            }
            case 'S':
                group.InsertSectionOpen(line, after);
                break;
            case 'C':
                group.InsertQueryClose(line, after);
                break;
            case 'P':
                group.InsertPageBreak(line, after);
                break;
            case 'D': {
                group.InsertDetail(line, after, kRwDetailDetail);
                auto& detail = static_cast<XiRwReportDetailImp&>(*line);
                std::vector<uint16_t> widths;
                for (size_t at = 0; at < rest.size();) {
                    widths.push_back(static_cast<uint16_t>(std::stoi(rest.substr(at))));
                    at = rest.find(',', at);
                    at = at == std::string::npos ? rest.size() : at + 1;
                }
                // Inserting fits the columns to the report: the widths come after.
                for (size_t i = 1; i < widths.size(); ++i)
                    detail.InsertColumn(true, static_cast<int32_t>(i) - 1);
                for (size_t i = 0; i < widths.size(); ++i)
                    detail.SetColumnWidth(static_cast<int32_t>(i), widths[i]);
                break;
            }
            default:
                ADD_FAILURE() << "unknown word " << word;
            }
        }
        report->ClearModified();
        return report;
    }
    // A window over the report, opened, its first events delivered.
    Window& Open(const XiHandle<XiRwReportImp>& report, XiResourceImp* menu = nullptr) {
        auto window = XiMake<Window>(report, menu);
        EXPECT_TRUE(window->Open());
        XiFlushDeferredEvents();
        plat::PumpUntilIdle();
        windows.push_back(window);
        return *window;
    }
    template <class T> static T& RowAs(Window& window, int32_t index) {
        XiRwEditorLineImp* row = window.RowAt(index);
        EXPECT_TRUE(row->IsKindOf(T::StaticTypeId())) << "row " << index;
        return static_cast<T&>(*row);
    }
    static XiRect Rect(int32_t top, int32_t left, int32_t bottom, int32_t right) {
        XiRect r{};
        r.Set(top, left, bottom, right);
        return r;
    }
    // The rectangle relative to the row's top and indent-free as given.
    static XiRect InRow(const XiRwEditorLineImp& row, const XiRect& r) {
        return Rect(r.top - row.GetTop(), r.left, r.bottom - row.GetTop(), r.right);
    }
    static std::string Text(XiControlImp* control) {
        XiString text;
        control->GetText(text);
        return text.c_str();
    }

    std::vector<XiHandle<Window>> windows;
    EditorApplication* editorApplication = nullptr; // owned as the fixture's application
};

#define EXPECT_RECT(actual, expected)                                                                        \
    EXPECT_EQ((std::vector<int32_t>{(actual).top, (actual).left, (actual).bottom, (actual).right}),          \
              (std::vector<int32_t>{(expected).top, (expected).left, (expected).bottom, (expected).right}))

} // namespace editortest
