// The demo data set for the benchmarks that run on it, in their scratch folder.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "gen/build.h"

namespace benchdemo {

// Fills dir with the demo's data: a copy of the data set built already that the variable
// KEL_BENCH_DEMO_DATA names (scripts/bench-check.sh names the test suite's, so that a brief
// run does not spend its time building it again), or else the named jobs (all when empty)
// built by the demo's generators. False when neither works.
inline bool FillDemoData(const std::string& dir, std::vector<std::string> only = {}) {
    if (const char* built = getenv("KEL_BENCH_DEMO_DATA"); built != nullptr && *built != 0) {
        std::error_code ec;
        std::filesystem::copy(built, dir, std::filesystem::copy_options::recursive, ec);
        return !ec;
    }
    demo::BuildOptions opt;
    opt.sourceDir = KEL_DEMO_TEXT_DIR;
    opt.dataDir = dir;
    opt.only = std::move(only);
    try {
        demo::BuildDemo(opt);
    } catch (...) {
        return false;
    }
    return true;
}

}  // namespace benchdemo
