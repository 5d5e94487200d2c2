// The demo data set the demo tests look at, built before them: CTest runs this case first,
// as a fixture of its own with a time limit of its own, so that no test spends its time limit
// waiting for another process to build the data.
#include <gtest/gtest.h>

#include <filesystem>

#include "demo_fixture.h"

TEST(SharedData, TheDemoDataSetIsBuilt) {
    EXPECT_TRUE(std::filesystem::is_directory(demotest::BuildShared("demo-data") / "Map"));
}
