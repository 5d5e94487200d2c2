// The demo data set built for the tests, the way scripts/run.sh builds it, in a folder
// beside the test programs. Test processes run side by side, so they take turns under a
// lock; the stamps, keyed to the test executable, let every process after the first find
// the set made. Each test runs inside the data folder, as the game does.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gen/build.h"
#include "platform/files.h"
#include "platform/headless.h"

namespace demotest {

namespace fs = std::filesystem;

// Options of the shared build of the named jobs (all when empty) into `dir`.
inline demo::BuildOptions SharedBuild(const fs::path& dir, std::vector<std::string> only = {}) {
    struct stat st {};
    stat("/proc/self/exe", &st);
    demo::BuildOptions opt;
    opt.sourceDir = KEL_DEMO_TEXT_DIR;
    opt.dataDir = dir.string();
    opt.identity = std::to_string(st.st_size) + "." + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    opt.only = std::move(only);
    opt.tuneSeconds = 2;
    return opt;
}

// Builds the jobs into the folder `name` beside the test program, in the build folder
// whatever the current directory (a test program started from the source tree writes
// nothing there); returns the folder.
inline fs::path BuildShared(const std::string& name, std::vector<std::string> only = {}) {
    const fs::path dir = fs::read_symlink("/proc/self/exe").parent_path() / name;
    fs::create_directories(dir);
    const int lock = open((dir.string() + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
    flock(lock, LOCK_EX);
    demo::BuildDemo(SharedBuild(dir, std::move(only)));
    flock(lock, LOCK_UN);
    close(lock);
    return dir;
}

// Game paths are relative to the current directory; the path cache must forget the old one.
inline void EnterDir(const fs::path& dir) {
    fs::current_path(dir);
    plat::FlushPathCache();
}

// A test that runs inside the shared build of every job ("demo-data").
class DemoSetTest : public testing::Test {
protected:
    static void SetUpTestSuite() { s_dir = BuildShared("demo-data"); }
    void SetUp() override {
        plat::headless::Reset();
        m_previous = fs::current_path();
        EnterDir(s_dir);
    }
    void TearDown() override { EnterDir(m_previous); }

    static inline fs::path s_dir;

private:
    fs::path m_previous;
};

}  // namespace demotest
