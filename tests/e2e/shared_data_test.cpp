// The demo data sets the whole-game runs play on, built before them: CTest runs this case
// first, as a fixture of its own with a time limit of its own, so that no run spends its
// time limit waiting for another process to build the data (the build takes as long as the
// machine is slow; the runs themselves play on the fake clock).
#include <gtest/gtest.h>

#include <filesystem>

#include "demo/demo_fixture.h"

TEST(SharedData, TheRunsDataSetsAreBuilt) {
    namespace fs = std::filesystem;
    EXPECT_TRUE(fs::is_directory(demotest::BuildShared("e2e-data") / "Map"));
    EXPECT_TRUE(fs::is_directory(demotest::BuildShared("demo-3d", {"3d-textures", "3d-scene"}) / "3D"));
}
