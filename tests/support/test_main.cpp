// Entry of every test program: the headless host, then GoogleTest.
#include <gtest/gtest.h>

#include "platform/host.h"

int main(int argc, char** argv) {
    plat::SelectHost(plat::HostKind::Headless);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
