// The food table: a short file leaves the table that was loaded before it as it was. The
// input patches the sample table (see patches.h).
#include <cstring>
#include <memory>

#include "fuzz_file.h"
#include "patches.h"
#include "samples.h"
#include "world/foodtable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const auto input = fuzz::NextInput();
    static auto table = std::make_unique<CFoodTable>();
    static auto good = std::make_unique<CFoodTable>();
    static const kt::Bytes sample = fuzz::SampleFoodTable();
    static bool loaded = false;
    if (!loaded) {
        fuzz::WriteFile("Good.fod", sample);
        FUZZ_CHECK(good->Load("good.fod") == 1);
        loaded = true;
    }
    fuzz::WritePatched("Food.fod", sample, data, size);
    std::memcpy(table.get(), good.get(), sizeof(CFoodTable));
    if (!table->Load("FOOD.FOD")) FUZZ_CHECK(std::memcmp(table.get(), good.get(), sizeof(CFoodTable)) == 0);
    for (int a = 0; a < 3; ++a) table->GetCell(a, a + 1, a);
    return 0;
}
