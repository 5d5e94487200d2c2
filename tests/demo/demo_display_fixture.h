// A test on a game window and graph mode (headless) that runs inside the shared build of
// every demo job, for loading the demo's pictures and animations as the game does.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "demo/demo_fixture.h"
#include "core/bmpani.h"
#include "zelib/draw/display_fixture.h"

namespace demotest {

class DemoDisplayTest : public drawtest::DisplayTest {
protected:
    static void SetUpTestSuite() { s_dir = BuildShared("demo-data"); }
    void SetUp() override {
        DisplayTest::SetUp();
        EnterDir(s_dir);
    }
    void TearDown() override {
        EnterDir(m_dir.Path());
        DisplayTest::TearDown();
    }

    // Loads the animation and checks that every frame has its picture.
    static void ExpectLoads(CBmpAni& ani, const char* pack, const std::string& name) {
        ASSERT_TRUE(ani.Load(pack, name.c_str(), 0)) << pack << " " << name;
        ASSERT_GT(ani.GetFrameCount(), 0) << name;
        for (int i = 0; i < ani.GetFrameCount(); ++i) EXPECT_NE(ani.GetFrameSurface(i)->GetSurface(), nullptr) << name << " " << i;
    }

    static inline std::filesystem::path s_dir;
};

}  // namespace demotest
