#include "platform/win.h"

namespace plat {

namespace {
// Per thread, as the MSVC runtime keeps it; a new thread starts from seed 1.
thread_local unsigned t_seed = 1;
}

int rand() {
    t_seed = t_seed * 214013u + 2531011u;
    return static_cast<int>((t_seed >> 16) & 0x7FFF);
}

void srand(unsigned seed) { t_seed = seed; }

}  // namespace plat
