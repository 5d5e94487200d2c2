// Entry of every benchmark program: the headless host, then Google Benchmark.
#include <benchmark/benchmark.h>

#include "platform/host.h"

int main(int argc, char** argv) {
    plat::SelectHost(plat::HostKind::Headless);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
