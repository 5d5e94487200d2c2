#include <gtest/gtest.h>

#include "platform/host.h"

TEST(Host, TestProgramsRunHeadless) { EXPECT_TRUE(plat::IsHeadless()); }
