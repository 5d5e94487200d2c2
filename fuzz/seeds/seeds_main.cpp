// fuzz_seeds <folder>: writes the starting corpus of every fuzz target, made with the data
// builders, into <folder>/<target>/ (the target's name without "fuzz_").
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz_file.h"
#include "samples.h"
#include "lib/bytes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    const std::filesystem::path root = std::filesystem::absolute(argv[1]);
    // Some samples are built from files by the engine's own packers, in the scratch folder.
    fuzz::Init();
    int files = 0;
    for (const fuzz::TargetSamples& target : fuzz::AllSamples()) {
        const std::filesystem::path dir = root / target.name;
        std::filesystem::create_directories(dir);
        int n = 0;
        for (const kt::Bytes& sample : target.samples) {
            if (sample.empty()) {
                std::fprintf(stderr, "fuzz_seeds: the sample %d of %s was not built\n", n, target.name);
                return 1;
            }
            const std::string path = (dir / ("seed-" + std::to_string(n++))).string();
            if (!kt::WriteFile(path, sample)) {
                std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", path.c_str());
                return 1;
            }
            ++files;
        }
    }
    std::printf("fuzz_seeds: %d seed files in %s\n", files, root.string().c_str());
    return 0;
}
