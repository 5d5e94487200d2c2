// A script engine on the headless host: a main window whose procedure hands every message
// to the engine (as the scene's does) and counts the end messages, a scratch folder for
// script files, and test commands in the command table that record what they were given.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "draw/ddapi.h"
#include "lib/script_writer.h"
#include "platform/headless.h"
#include "support/test_window.h"
#include "support/scratch_dir.h"
#include "zelib/draw/display_fixture.h"
#include "world/scriptcmd.h"
#include "tools/zestring.h"
#include "world/scriptengine.h"

namespace scripttest {

inline CScriptEngine* g_engine = nullptr;
inline std::vector<std::string> g_calls;  // "Name:args", in call order
inline int g_endMessages = 0;
inline int g_ticks = 0;

inline LRESULT EngineWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_engine != nullptr) g_engine->OnMessage(hWnd, msg, wParam, lParam);
    if (msg == WM_SCRIPT_END) ++g_endMessages;
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

// Rec(args) records; Val(n) records and returns n; Tick() counts its calls and returns the
// count; Hold() makes the engine wait;
// Halt() stops the engine from inside its own line.
inline void RegisterTestCommands() {
    g_ScriptCmdTable.AddCommand("Rec", [](const char* a) { g_calls.push_back(std::string("Rec:") + a); });
    g_ScriptCmdTable.AddFunction("Val", [](const char* a) {
        g_calls.push_back(std::string("Val:") + a);
        return StrToInt(a);
    });
    g_ScriptCmdTable.AddFunction("Tick", [](const char*) { return ++g_ticks; });
    g_ScriptCmdTable.AddCommand("Hold", [](const char*) { SendMessage(SCRIPT_GetMainWindow(), WM_SCRIPT_WAIT, 1, 0); });
    g_ScriptCmdTable.AddCommand("Halt", [](const char*) { g_engine->StopRunning(); });
}

// Over a plain test, or over a game window in graph mode (the display's own window stays
// the graph's; the engine's window is made the main window for the test's length).
template <class Base>
class ScriptTestOn : public Base {
protected:
    void SetUp() override {
        plat::headless::Reset();
        plat::headless::SetDebugEcho(false);
        Base::SetUp();
        m_previousMain = DD_GetMainWindow();
        m_window = std::make_unique<testsupport::TestWindow>("ScriptTestWindow", EngineWndProc);
        DD_SetMainWindow(m_window->Handle());
        m_engine = std::make_unique<CScriptEngine>();
        g_engine = m_engine.get();
        RegisterTestCommands();
        g_calls.clear();
        g_endMessages = 0;
        g_ticks = 0;
    }

    void TearDown() override {
        m_engine->StopRunning();
        m_engine->Reset();
        g_engine = nullptr;
        m_engine.reset();
        for (SCRIPT_FLAG& f : g_ScriptFlags) f = SCRIPT_FLAG{};
        DD_SetMainWindow(m_previousMain);
        m_window.reset();
        // No assertion may fire unless the test took its box.
        for (const auto& box : plat::headless::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
        Base::TearDown();
        plat::headless::Reset();
    }

    // A plain script file in the scratch folder; the game path is the same name.
    static std::string Write(const std::string& name, std::vector<std::string> lines, bool crlf = true) {
        kt::ScriptDesc scr;
        scr.lines = std::move(lines);
        scr.crlf = crlf;
        EXPECT_TRUE(kt::WriteScript(name, scr));
        plat::FlushPathCache();
        return name;
    }

    // Loads and runs a script to its first wait or its end; the result of that step.
    int Start(std::vector<std::string> lines) {
        EXPECT_TRUE(m_engine->RunScript(Write("t.scr", std::move(lines)).c_str()));
        return m_engine->Run();
    }

    static std::vector<std::string> TakeCalls() {
        std::vector<std::string> calls;
        calls.swap(g_calls);
        return calls;
    }

    // Delivers what is queued for the window (timers included).
    static void Pump() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    }

    static std::vector<std::string> TakeAssertions() {
        std::vector<std::string> texts;
        for (const auto& box : plat::headless::MessageBoxes())
            if (box.text.rfind("Assert(", 0) == 0) texts.push_back(box.text);
        plat::headless::ClearMessageBoxes();
        return texts;
    }

    testsupport::ScratchDir m_scripts;
    HWND m_previousMain = nullptr;
    std::unique_ptr<testsupport::TestWindow> m_window;
    std::unique_ptr<CScriptEngine> m_engine;
};

using ScriptTest = ScriptTestOn<testing::Test>;
using ScriptDisplayTest = ScriptTestOn<drawtest::DisplayTest>;

}  // namespace scripttest
