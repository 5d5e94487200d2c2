// A whole-game run in a private copy of the shared demo data set (without saved games), on
// the headless host; the game's objects are undone after the test.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "demo/demo_fixture.h"
#include "platform/ddraw_test.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "core/gamestate.h"
#include "support/game_run.h"

namespace testsupport {

class DemoCopyRun : public testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        m_previous = fs::current_path();
        static const fs::path data = demotest::BuildShared("e2e-data");
        plat::headless::Reset();
        plat::headless::SetDebugEcho(false);
        plat::ddtest::Reset();
        // A parameterised suite's name holds its instantiation's name and a "/".
        std::string suite = testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        std::replace(suite.begin(), suite.end(), '/', '-');
        m_copy = fs::temp_directory_path() / ("kel-e2e-" + suite + "-" + std::to_string(getpid()));
        fs::remove_all(m_copy);
        fs::copy(data, m_copy, fs::copy_options::recursive);
        fs::remove_all(m_copy / "Save");
        fs::current_path(m_copy);
        plat::FlushPathCache();
        if (g_GameState == nullptr) g_GameState = new CGameState;
    }
    void TearDown() override {
        EndGameRun();
        std::filesystem::current_path(m_previous);
        plat::FlushPathCache();
        plat::ddtest::Reset();
        plat::headless::Reset();
        std::error_code ec;
        std::filesystem::remove_all(m_copy, ec);
    }
    std::filesystem::path m_previous, m_copy;
};

}  // namespace testsupport
