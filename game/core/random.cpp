#include "core/random.h"

#include <cmath>

#include "platform/win.h"
#include "tools/debugapi.h"

namespace {

uint32_t g_dwSeed = timeGetTime();
double g_dLastNoise = 0.0;

// A reversed range is reported and taken the right way round (a modulus of zero or less
// would fault or give numbers outside both bounds).
int Draw(int lo, int hi) {
    DEBUG_Assert(hi >= lo);
    if (hi < lo) {
        int t = hi;
        hi = lo;
        lo = t;
    }
    int64_t span = int64_t(hi) - lo + 1;
    return static_cast<int>(plat::rand() % span + lo);
}

}  // namespace

double RandomNoise() {
    uint32_t seed = g_dwSeed;
    seed ^= seed << 13;
    uint32_t n = (seed * (seed * seed * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
    g_dLastNoise = 1.0 - n / 1073741824.0;
    g_dwSeed = seed + 1;
    return g_dLastNoise;
}

void RandomSetSeed(uint32_t seed) { g_dwSeed = seed; }
uint32_t RandomGetSeed() { return g_dwSeed; }

void CRandom::Reseed() {
    double v = std::trunc(std::fabs(RandomNoise()) * 4294967295.0);
    plat::srand(static_cast<unsigned>(static_cast<uint64_t>(v)));
}

int CRandom::Range(int hi, int lo) {
    Reseed();
    return Draw(lo, hi);
}

void RandomInit() { plat::srand(static_cast<unsigned>(plat::time(nullptr))); }

int RandomRange(int lo, int hi) { return Draw(lo, hi); }
