// Random numbers of the transitions, the scene, the scripts and the battles. Everything
// draws from the C runtime's generator (plat::rand, the MSVC one), so a run replays from
// its seeds: CRandom restarts that generator before every number from a hashed seed that
// advances by one per number; RandomRange draws from it as it stands.
#pragma once

#include <cstdint>

class CRandom {
public:
    CRandom() { Reseed(); }

    // A number in lo..hi; note the upper bound comes first.
    int Range(int hi, int lo);
    // Restarts the C runtime generator from the next noise value.
    void Reseed();
};

// Seeds the C runtime generator with the calendar time in seconds.
void RandomInit();
// A number in lo..hi from the C runtime generator.
int RandomRange(int lo, int hi);

// The hash behind CRandom: a value in (-1, 1] from the global seed, which then advances.
double RandomNoise();
// The global seed: the millisecond count when the program started, unless set.
void RandomSetSeed(uint32_t seed);
uint32_t RandomGetSeed();
