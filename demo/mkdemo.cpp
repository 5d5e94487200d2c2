// mkdemo [--source DIR] DATA-DIR: builds the demo data directory (see gen/build.h).
// Jobs whose stamps match are skipped, so a run with nothing changed is quick.
#include <cstdio>
#include <string>
#include <vector>

#include "gen/build.h"
#include "lib/command.h"

namespace {

void Body(std::vector<std::string>& args) {
    demo::BuildOptions opt;
    opt.sourceDir = KEL_DEMO_TEXT_DIR;
    kt::TakeOption(args, "source", opt.sourceDir);
    if (args.size() != 1) throw kt::UsageError("one data directory");
    opt.dataDir = args[0];
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(demo::HashFile("/proc/self/exe")));
    opt.identity = digest;
    opt.log = [](const std::string& job) { std::printf("demo: building %s\n", job.c_str()); std::fflush(stdout); };
    demo::BuildDemo(opt);
}

}  // namespace

int main(int argc, char** argv) {
    return kt::RunCommand(argc, argv, "[--source DIR] DATA-DIR", Body);
}
