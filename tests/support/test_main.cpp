// Entry of every test program: the headless host, a home of its own under the build folder,
// the default answer to SIGTERM, then GoogleTest.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "platform/host.h"

namespace {

// Whatever a test or a library writes by the user's folders (the real host's debug log,
// caches, temporary folders) lands in the build folder, never in the user's home.
void KeepFilesInTheBuildFolder() {
    const std::filesystem::path home = KEL_TEST_HOME;
    const struct {
        const char* variable;
        const char* folder;
    } places[] = {{"HOME", ""}, {"XDG_STATE_HOME", "state"}, {"XDG_CACHE_HOME", "cache"},
                  {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"}, {"TMPDIR", "tmp"}};
    for (const auto& p : places) {
        const std::filesystem::path dir = home / p.folder;
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        setenv(p.variable, dir.c_str(), 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    KeepFilesInTheBuildFolder();
    plat::SelectHost(plat::HostKind::Headless);
    plat::SetEndOnSignal(false);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
