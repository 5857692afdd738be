#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

// A clean window system in test mode for each test, and a window class
// whose procedure logs what it receives.
namespace plat::testing {

struct Logged {
    HWND hwnd;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    SHORT control_state; // GetKeyState(VK_CONTROL) when the message arrived
};

inline std::vector<Logged>& Log() {
    static std::vector<Logged> log;
    return log;
}

inline LRESULT CALLBACK_LoggingProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Log().push_back(Logged{hwnd, message, wparam, lparam, GetKeyState(VK_CONTROL)});
    return DefWindowProc(hwnd, message, wparam, lparam);
}

inline const char* const kLogClass = "TestLog";        // with CS_DBLCLKS
inline const char* const kPlainClass = "TestLogPlain"; // without

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnableTestMode();
        for (auto [name, style] : {std::pair{kLogClass, CS_DBLCLKS}, std::pair{kPlainClass, 0u}}) {
            WNDCLASS wc;
            wc.style = style;
            wc.lpfnWndProc = CALLBACK_LoggingProc;
            wc.lpszClassName = name;
            RegisterClass(&wc); // stays registered across tests
        }
        Log().clear();
    }
    void TearDown() override {
        test::ResetWindowSystem();
        Log().clear();
    }

    // A visible top-level frame without border at (100, 50), 400 x 300.
    HWND Frame(DWORD extra = 0) {
        return CreateWindowEx(0, kLogClass, "frame", WS_POPUP | WS_VISIBLE | extra, 100, 50, 400, 300,
                              nullptr, nullptr, nullptr, nullptr);
    }
    HWND Child(HWND parent, int x, int y, int cx, int cy, const char* cls = kLogClass, DWORD extra = 0,
               int id = 0) {
        return CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE | extra, x, y, cx, cy, parent,
                              reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
    }
    // The logged messages of one window with ids in [first, last].
    static std::vector<Logged> Of(HWND hwnd, UINT first, UINT last) {
        std::vector<Logged> out;
        for (const Logged& l : Log()) {
            if ((hwnd == nullptr || l.hwnd == hwnd) && l.message >= first && l.message <= last) {
                out.push_back(l);
            }
        }
        return out;
    }
    static std::vector<UINT> Ids(const std::vector<Logged>& v) {
        std::vector<UINT> out;
        for (const Logged& l : v) {
            out.push_back(l.message);
        }
        return out;
    }
};

} // namespace plat::testing
